// Chooses how an asset is downloaded: resumed from its partial file only when
// the CDN announces byte ranges, the partial file exists and it was kept for
// the hash the server announces now; otherwise from the beginning.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <assets/AssetLoader.h>
#include <assets/Assets.h>

namespace qvs {
namespace core {
class AsyncServiceBase;
}
namespace assets {

namespace conditions {
using Condition = std::function<bool(const Assets::Info&)>;
// The file "assets_service/<name>.part" exists.
Condition partialFileExists();
// The hash recorded with the partial file equals the announced one exactly.
Condition assetHashUnchanged();
}  // namespace conditions

class AssetLoaderFactory {
public:
    struct Conditions {
        bool rangeSupported = false;
        std::vector<conditions::Condition> list;  // evaluated in order, up to the first false
    };

    // [partialFileExists, assetHashUnchanged] with the flag.
    static Conditions resumeConditions(bool rangeSupported);
    static std::shared_ptr<AssetLoader> newInstance(const Conditions& conditions, const Assets::Info& info,
                                                    core::AsyncServiceBase& service);
};

}  // namespace assets
}  // namespace qvs
