/*
 * Chooses between resuming an asset and downloading it whole. resumeConditions packs the CDN's
 * range support with two predicates over the asset's Info, and newInstance runs them and returns
 * the matching AssetLoader. The conditions read the partial file and its recorded hash at the
 * moment newInstance asks, not when the list is built.
 */
#include <assets/AssetLoaderFactory.h>

#include <assets/AssetFiles.h>
#include <assets/CdnAssetLoader.h>
#include <assets/Checksum.h>
#include <assets/LoadAssetFromBeginning.h>
#include <assets/ResumeLoadAsset.h>
#include <core/Log.h>
#include <io/AppDataFileSystem.h>

namespace qvs {
namespace assets {

#define FACTORY_LOG(...) qvs::log("Assets", "assets/AssetLoaderFactory", __func__, __LINE__, __VA_ARGS__)

namespace conditions {

Condition partialFileExists() {
    return [](const Assets::Info& info) {
        const std::string path = partialFileName(assetFilePath(info.name));
        FACTORY_LOG("FileName %s", path.c_str());
        const bool exists = io::AppDataFileSystem::exists(path);
        FACTORY_LOG("Partial file exists: %s", exists ? "true" : "false");
        return exists;
    };
}

Condition assetHashUnchanged() {
    return [](const Assets::Info& info) {
        // The record is kept under the name with ".part" added, apart from the finished asset's
        // own: for "a.bin" the key name is "a.bin.part". Checksum::get adds the folder itself, so
        // the bare name is passed here, unlike in partialFileExists.
        const std::string part = partialFileName(info.name);
        FACTORY_LOG("Partial filename: %s", part.c_str());
        const bool unchanged = Checksum().get(part) == info.hash;
        FACTORY_LOG("Hash unchanged : %s", unchanged ? "true" : "false");
        return unchanged;
    };
}

}  // namespace conditions

AssetLoaderFactory::Conditions AssetLoaderFactory::resumeConditions(bool rangeSupported) {
    Conditions c;
    c.rangeSupported = rangeSupported;
    c.list = {conditions::partialFileExists(), conditions::assetHashUnchanged()};
    return c;
}

std::shared_ptr<AssetLoader> AssetLoaderFactory::newInstance(const Conditions& conditions, const Assets::Info& info,
                                                             core::AsyncServiceBase& service) {
    auto cdn = std::make_shared<CdnAssetLoader>(service);
    bool resume = conditions.rangeSupported;
    // One false condition settles the choice, so the remaining ones are not run; without range
    // support none is.
    if (resume)
        for (const auto& condition : conditions.list)
            if (!condition(info)) {
                resume = false;
                break;
            }
    if (!resume) {
        FACTORY_LOG("Load asset from beginning returned");
        return std::make_shared<LoadAssetFromBeginning>(cdn);
    }
    FACTORY_LOG("Resume load asset returned");
    return std::make_shared<ResumeLoadAsset>(cdn);
}

}  // namespace assets
}  // namespace qvs
