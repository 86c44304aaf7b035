// The asset-service stand-in of the sticker tests: local paths are the files
// under "assets_service/" of the user's data folder; each load is recorded with
// its callbacks, which the test calls to answer it (main thread).
#pragma once

#include <string>
#include <vector>

#include <GameLua/services/StickerAssets.h>

namespace services {

class ScriptedStickerAssets : public StickerAssets {
public:
    struct Load {
        std::vector<std::string> names;
        qvs::Assets::OnSuccess onSuccess;
        qvs::Assets::OnError onError;
    };

    std::string getAssetPath(const std::string& name) override;
    void load(const std::vector<std::string>& names, const qvs::Assets::OnSuccess& onSuccess,
              const qvs::Assets::OnError& onError) override {
        loads.push_back({names, onSuccess, onError});
    }

    // Writes bytes as the downloaded file of name (the user's data folder).
    static void writeAsset(const std::string& name, const std::string& bytes);

    std::vector<Load> loads;
    int pathQueries = 0;
};

}  // namespace services
