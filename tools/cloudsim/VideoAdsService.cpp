// VAST descriptions, video files and pixels of cloudsim.
#include <cloudsim/VideoAdsService.h>

#include <cloudsim/Server.h>

namespace cloudsim {
namespace {

// CDATA lets a URL keep characters such as "&" unescaped. The text must not contain the closing
// sequence "]]>", which would end the section early.
std::string cdata(const std::string& s) { return "<![CDATA[" + s + "]]>"; }

// Keeps the pairs in their given order and allows repeated events. With no pairs the enclosing
// element is still written, just empty.
std::string trackingEvents(const std::vector<std::pair<std::string, std::string>>& tracking) {
    std::string out = "<TrackingEvents>";
    for (const auto& t : tracking) out += "<Tracking event=\"" + t.first + "\">" + cdata(t.second) + "</Tracking>";
    return out + "</TrackingEvents>";
}

// Writes one element per URL, so two impressions give two sibling Impression elements and an empty
// list adds nothing to the document.
std::string list(const char* element, const std::vector<std::string>& urls) {
    std::string out;
    for (const std::string& u : urls) out += std::string("<") + element + ">" + cdata(u) + "</" + element + ">";
    return out;
}

// 1x1 transparent GIF.
const unsigned char PIXEL[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c,
                               0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
                               0x3b};

}  // namespace

VideoAdsService::VideoAdsService(Server& server) : server_(server) {}

void VideoAdsService::setDescription(const std::string& path, const std::string& xml) {
    // The handler captures its own copy of the XML, because it runs on a worker thread long after
    // the caller's string may be gone.
    server_.route("GET", path, [xml](Exchange& x) {
        x.status = 200;
        x.contentType = "application/xml";
        x.responseBody = xml;
    });
}

void VideoAdsService::setVideo(const std::string& path, size_t bytes) {
    std::string body(bytes, '\0');
    // An "ftyp" box start, so the file looks like what its name says.
    const char head[] = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'};
    // The size bound keeps the body at exactly the requested length: with 5 bytes only 0, 0, 0, 24
    // and "f" are written, and with 0 the body stays empty. Beyond the twelve header bytes the
    // content is zeros.
    for (size_t i = 0; i < body.size() && i < sizeof head; ++i) body[i] = head[i];
    server_.route("GET", path, [body](Exchange& x) {
        x.status = 200;
        x.contentType = "video/mp4";
        x.responseBody = body;
    });
}

void VideoAdsService::addPixel(const std::string& path) {
    server_.route("GET", path, [](Exchange& x) {
        x.status = 200;
        x.contentType = "image/gif";
        // The length is passed explicitly because the image contains zero bytes, at which a plain
        // C-string assignment would stop.
        x.responseBody.assign(reinterpret_cast<const char*>(PIXEL), sizeof PIXEL);
    });
}

// Builds one linear ad with a fixed duration and size. URLs are wrapped in CDATA, but type,
// delivery and event names go into attributes as given, so they must already be valid there.
std::string VideoAdsService::inlineVast(const Inline& ad) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VAST version=\"3.0\"><Ad id=\"1\"><InLine>";
    xml += "<AdSystem>cloudsim</AdSystem><AdTitle>video</AdTitle>";
    xml += list("Impression", ad.impressions) + list("Error", ad.errors);
    xml += "<Creatives><Creative><Linear><Duration>00:00:15</Duration>";
    xml += trackingEvents(ad.tracking);
    xml += "<VideoClicks>";
    // An empty URL leaves the element out altogether, while the surrounding VideoClicks element is
    // written either way.
    if (!ad.clickThrough.empty()) xml += "<ClickThrough>" + cdata(ad.clickThrough) + "</ClickThrough>";
    xml += list("ClickTracking", ad.clickTracking);
    xml += "</VideoClicks><MediaFiles><MediaFile delivery=\"" + ad.delivery + "\" type=\"" + ad.type +
           "\" width=\"640\" height=\"360\">" + cdata(ad.mediaUrl) + "</MediaFile></MediaFiles>";
    xml += "</Linear></Creative></Creatives></InLine></Ad></VAST>\n";
    return xml;
}

// Points to another description instead of holding media. The tag URI is written without being
// fetched or checked, so it may name another wrapper, or this one's own path to form a loop.
std::string VideoAdsService::wrapperVast(const Wrapper& ad) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VAST version=\"3.0\"><Ad id=\"w\"><Wrapper>";
    xml += "<AdSystem>cloudsim</AdSystem><VASTAdTagURI>" + cdata(ad.tagUri) + "</VASTAdTagURI>";
    xml += list("Impression", ad.impressions) + list("Error", ad.errors);
    xml += "<Creatives><Creative><Linear>" + trackingEvents(ad.tracking) + "</Linear></Creative></Creatives>";
    xml += "</Wrapper></Ad></VAST>\n";
    return xml;
}

}  // namespace cloudsim
