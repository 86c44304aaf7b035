// One download strategy for one asset's file: the callback receives exactly once
// whether the file is now in place and recorded.
#pragma once

#include <functional>

#include <assets/Assets.h>

namespace qvs {
namespace assets {

class AssetLoader {
public:
    // On the assets service's worker thread; n is passed to the CDN loader unchanged.
    virtual void load(const Assets::Info& info, int n, std::function<void(bool)> callback) = 0;
    virtual ~AssetLoader() = default;
};

}  // namespace assets
}  // namespace qvs
