// The downloadable-asset service as the cross-promotion stickers use it: the
// local path of an asset downloaded before, and downloads whose outcome arrives
// on the main thread. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <assets/Assets.h>

namespace services {

class StickerAssets {
public:
    virtual ~StickerAssets() = default;
    // "assets_service/" + name when the file is in the user's data folder, else "".
    virtual std::string getAssetPath(const std::string& name) = 0;
    // Exactly one of the callbacks runs later, on the main thread.
    virtual void load(const std::vector<std::string>& names, const qvs::Assets::OnSuccess& onSuccess,
                      const qvs::Assets::OnError& onError) = 0;
};

// The service over the cloud client's qvs::Assets (segment backend given);
// throws qvs::Exception "Assets: Identity is null." without a session.
class CloudStickerAssets : public StickerAssets {
public:
    CloudStickerAssets(const std::shared_ptr<qvs::IdentitySessionBase>& session, int segmentBackend)
        : assets_(session, segmentBackend) {}
    std::string getAssetPath(const std::string& name) override { return assets_.getAssetPath(name); }
    void load(const std::vector<std::string>& names, const qvs::Assets::OnSuccess& onSuccess,
              const qvs::Assets::OnError& onError) override {
        assets_.load(names, onSuccess, onError, qvs::Assets::OnProgress());
    }

private:
    qvs::Assets assets_;
};

}  // namespace services
