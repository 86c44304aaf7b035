// The contract of every kind of ad view: load the ad described by its map, show
// and hide it, and report through the listener. Views live on the main thread;
// the ads service holds them shared (per placement and in its cache by ad id).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qvs {
namespace ads {

class ViewListener;

class View {
public:
    using AdMap = std::map<std::string, std::string>;

    // listener (not owned) outlives the view.
    explicit View(ViewListener* listener) : listener(listener) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void load(const AdMap& params) = 0;
    // The base stores the placement and answers false.
    virtual bool show(const std::string& placement);
    virtual bool hide(const std::string& placement);
    virtual bool isShown() const = 0;
    virtual void unload() = 0;
    virtual bool isLoading() const = 0;
    virtual bool isReady() const = 0;

    const std::string& getPlacement() const { return placement; }

    // The service's copy of the ad's map, filled before load.
    AdMap adParams;
    // ms since boot (lang::currentTimeMillis); 0 until set.
    int64_t loadStartedAt = 0;
    int64_t loadFinishedAt = 0;
    int64_t shownAt = 0;
    int64_t hiddenAt = 0;

protected:
    ViewListener* listener;
    std::string placement;
    // The kind's content test; nothing calls it through the view.
    std::function<bool(const AdMap&)> acceptance;
};

}  // namespace ads
}  // namespace qvs
