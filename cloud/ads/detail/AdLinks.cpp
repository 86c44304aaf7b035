/*
 * Takes apart the two kinds of link text an ad brings: JSON lists of tracking addresses and single
 * action links. Results go back through the caller's references; tracking addresses are added to
 * what is there, while action parts are overwritten.
 */
#include <ads/detail/AdLinks.h>

#include <ads/AdText.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {
namespace detail {

const char* const ACTION_SCHEME = "wexel://";

namespace {

// An absent key adds nothing and is no error.
void appendStrings(const util::JSON& links, const char* key, std::vector<std::string>& out) {
    const util::JSON* list = links.tryGet(key);
    if (!list) return;
    for (const util::JSON& address : list->asArray()) out.push_back(address.asString());
}

}  // namespace

void readTrackingLinks(const std::string& text, std::vector<std::string>& impression,
                       std::vector<std::string>& click) {
    const util::JSON links = util::JSON::parse(text);
    links.checkType(util::JSON::Type::Object);
    appendStrings(links, "impression", impression);
    appendStrings(links, "click", click);
}

bool splitActionLink(const std::string& url, std::string& action, std::string& fallback) {
    action.clear();
    fallback.clear();
    if (!startsWith(url, ACTION_SCHEME)) return false;
    const std::string rest = url.substr(std::char_traits<char>::length(ACTION_SCHEME));
    const size_t semicolon = rest.find(';');
    // A rest of "shop;menu" gives the action "shop" and the fallback "menu". With no semicolon the
    // length is npos, so substr takes everything.
    action = rest.substr(0, semicolon);
    if (semicolon != std::string::npos) fallback = rest.substr(semicolon + 1);
    return true;
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
