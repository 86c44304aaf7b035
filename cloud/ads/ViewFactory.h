// Chooses the kind of view for an ad from its map (renderer, rich media, video,
// another network's SDK, in that order) and builds it through that kind's maker.
// Kinds register their maker; a kind without one gets no view. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qvs {

class ContentCache;

namespace core {
class AsyncServiceBase;
}

namespace ads {

struct Ad;
class Config;
class View;
class ViewListener;

class ViewFactory {
public:
    using AdMap = std::map<std::string, std::string>;
    enum Kind { RENDERER = 0, RICH_MEDIA = 1, VIDEO = 2, SDK = 3 };

    // What a maker builds from: the factory's arguments and, for rich media, the
    // worked-out geometry (pixels) and scale.
    struct Spec {
        core::AsyncServiceBase* service;
        std::string placement;
        ViewListener* listener;
        const Ad* ad;
        std::shared_ptr<Config> config;
        std::shared_ptr<ContentCache> cache;
        int x = 0, y = 0, width = 0, height = 0;
        float scale = 1.0f;
        bool newsFeed = false;
    };
    using Maker = std::function<std::shared_ptr<View>(const Spec& spec)>;

    // An empty maker removes the kind's.
    static void setMaker(Kind kind, Maker maker);

    // Empty when no kind accepts the ad, when the chosen kind has no maker, or for
    // a non-interstitial rich-media ad whose size works out to 0.
    static std::shared_ptr<View> createView(core::AsyncServiceBase& service, const std::string& placement,
                                            ViewListener* listener, const Ad& ad, std::shared_ptr<Config> config,
                                            std::shared_ptr<ContentCache> cache);
    // "native", "rich-media", "vast", "video", "sdk" or "unknown".
    static std::string getViewType(const Ad& ad);

    // The kinds' content tests.
    static bool rendererCanHandle(const AdMap& ad);
    static bool richMediaCanHandle(const AdMap& ad);
    static bool videoCanHandle(const AdMap& ad);
    static bool sdkCanHandle(const AdMap& ad);

    // The kind createView would choose; -1 for none.
    static int chooseKind(const Ad& ad);
    // The rich-media rectangle and scale of spec (x, y, width, height, scale set).
    static void richMediaGeometry(const Ad& ad, int screenWidth, Spec& spec);
};

}  // namespace ads
}  // namespace qvs
