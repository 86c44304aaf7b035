// The wrapper page around inline ad markup.
#include <ads/WrapperPage.h>

namespace qvs {
namespace ads {

// The markup is inserted unescaped, so its tags act as part of the page.
std::string wrapperPage(const std::string& body, bool fill) {
    static const char* const FULL = "height:100%;width:100%;";
    std::string page =
        "<html><head><meta name=\"viewport\" content=\"initial-scale=1, user-scalable=no\" />"
        "<style type=\"text/css\">";
    page += "html{";
    // html and body both need the full height, because a percentage height is measured against the
    // parent; without it the table's 100% would have nothing to fill.
    if (fill) page += FULL;
    page += "margin:0;padding:0;border:0;}body{";
    if (fill) page += FULL;
    page +=
        "margin:0;padding:0;border:0;-webkit-user-select:none;-webkit-touch-callout:none;"
        "-webkit-tap-highlight-color: rgba(0,0,0,0);}</style></head><body>";
    if (fill) {
        page +=
            "<table style='height:100%;width:100%;margin:0;padding:0;border:0'><tr>"
            "<td style='vertical-align:midle;text-align:center'>";
    }
    page += body;
    // Closes the table opened above, so both tests of fill must stay in step.
    if (fill) page += "</td></tr></table>";
    page += "</body></html>";
    return page;
}

}  // namespace ads
}  // namespace qvs
