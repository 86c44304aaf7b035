/*
 * Matches an ad's map against fixed lists of values to pick a kind, then lets that kind's
 * registered maker build the view. chooseKind alone ranks the kinds, and both getViewType and
 * createView go through it, so the reported type agrees with the maker chosen. The makers are
 * shared by the whole process, and setMaker must have run for a kind before createView can build
 * it.
 */
#include <ads/ViewFactory.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <ads/Ad.h>
#include <ads/AdText.h>
#include <ads/Config.h>
#include <ads/View.h>
#include <core/Application.h>
#include <lang/Log.h>

namespace qvs {
namespace ads {

namespace {

// Built on first use, so a maker can be registered during static initialisation whatever the order
// of the source files.
std::map<int, ViewFactory::Maker>& makers() {
    static std::map<int, ViewFactory::Maker> m;
    return m;
}

// The comparison is exact and case-sensitive, and a missing key matches nothing.
bool is(const ViewFactory::AdMap& ad, const std::string& key, std::initializer_list<const char*> values) {
    auto it = ad.find(key);
    if (it == ad.end()) return false;
    for (const char* v : values)
        if (it->second == v) return true;
    return false;
}

int number(const ViewFactory::AdMap& ad, const std::string& key) {
    auto it = ad.find(key);
    return it == ad.end() ? 0 : toInt(it->second);
}

}  // namespace

void ViewFactory::setMaker(Kind kind, Maker maker) {
    if (maker)
        makers()[kind] = std::move(maker);
    else
        makers().erase(kind);
}

bool ViewFactory::rendererCanHandle(const AdMap& ad) {
    return is(ad, "type", {"ad"}) && is(ad, "adType", {"banner"}) && is(ad, "contentType", {"image", "rich-media"});
}

bool ViewFactory::richMediaCanHandle(const AdMap& ad) {
    return is(ad, "type", {"ad"}) && is(ad, "adType", {"banner", "expandable", "interstitial"}) &&
           is(ad, "contentType", {"rich-media", "image", "inline-rich-media"});
}

bool ViewFactory::videoCanHandle(const AdMap& ad) {
    return is(ad, "type", {"ad"}) && is(ad, "adType", {"interstitial"}) && is(ad, "contentType", {"video", "vast"});
}

// The presence of "sdkConfig" is enough; its text is not examined here.
bool ViewFactory::sdkCanHandle(const AdMap& ad) {
    return is(ad, "type", {"otherSDK"}) && is(ad, "adType", {"interstitial", "banner"}) && ad.count("sdkConfig");
}

// The order matters because the tests overlap: a banner with content "image" passes the first two,
// so it becomes RENDERER when the ad has a renderer and RICH_MEDIA otherwise.
int ViewFactory::chooseKind(const Ad& ad) {
    if (ad.renderer && rendererCanHandle(ad.params)) return RENDERER;
    if (richMediaCanHandle(ad.params)) return RICH_MEDIA;
    if (videoCanHandle(ad.params)) return VIDEO;
    if (sdkCanHandle(ad.params)) return SDK;
    return -1;
}

std::string ViewFactory::getViewType(const Ad& ad) {
    switch (chooseKind(ad)) {
    case RENDERER: return "native";
    case RICH_MEDIA: return "rich-media";
    case VIDEO: return is(ad.params, "contentType", {"vast"}) ? "vast" : "video";
    case SDK: return "sdk";
    default: return "unknown";
    }
}

void ViewFactory::richMediaGeometry(const Ad& ad, int screenWidth, Spec& spec) {
    int x = ad.x, y = ad.y, w = ad.width, h = ad.height;
    const int adWidth = number(ad.params, "width"), adHeight = number(ad.params, "height");
    float scale = 1.0f;
    if (w == 0 || h == 0) {
        // 0.00625 is 1/160, so at 320 dpi the factor is 2 and an ad of 320 by 50 becomes 640 by
        // 100 pixels. Adding 0.5 before floor rounds to the nearest pixel.
        const float s = static_cast<float>(Application::getScreenDpi()) * 0.00625f;
        w = static_cast<int>(std::floor(s * static_cast<float>(adWidth) + 0.5f));
        h = static_cast<int>(std::floor(s * static_cast<float>(adHeight) + 0.5f));
        if (x != 0 || y != 0) {
            // A given point is the ad's centre: 500, 300 with a size of 640 by 100 puts the corner
            // at 180, 250.
            x -= w / 2;
            y -= h / 2;
        } else {
            // With no point given the ad goes to the top right: a 640 wide ad on a 1000 wide
            // screen starts at x 360.
            x = screenWidth - w;
            y = 0;
        }
    } else if (adWidth >= 1 && adHeight >= 1) {
        // The smaller ratio keeps the whole ad inside the rectangle: 320 by 50 in 640 by 200 gives
        // 2, not 4. Ad sizes below 1 never reach this division and leave the scale at 1.
        scale = std::min(static_cast<float>(h) / static_cast<float>(adHeight),
                         static_cast<float>(w) / static_cast<float>(adWidth));
    }
    spec.x = x;
    spec.y = y;
    spec.width = w;
    spec.height = h;
    spec.scale = scale;
}

std::shared_ptr<View> ViewFactory::createView(core::AsyncServiceBase& service, const std::string& placement,
                                              ViewListener* listener, const Ad& ad, std::shared_ptr<Config> config,
                                              std::shared_ptr<ContentCache> cache) {
    const int kind = chooseKind(ad);
    // config is copied, not moved, because the geometry below still reads it. The spec lives only
    // for this call, so a maker must copy what its view keeps.
    Spec spec{&service, placement, listener, &ad, config, std::move(cache)};
    bool fits = kind != -1;
    if (kind == RICH_MEDIA) {
        richMediaGeometry(ad, config ? config->getScreenWidth() : 0, spec);
        spec.newsFeed = placement.find("NewsFeed") != std::string::npos;
        const bool interstitial = is(ad.params, "adType", {"interstitial"});
        fits = interstitial || (spec.width != 0 && spec.height != 0);
    }
    std::shared_ptr<View> view;
    if (fits) {
        auto it = makers().find(kind);
        if (it != makers().end()) view = it->second(spec);
    }
    if (!view)
        lang::log::log("Ads/ViewFactory", __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "Failed to create view for %s", placement.c_str());
    return view;
}

}  // namespace ads
}  // namespace qvs
