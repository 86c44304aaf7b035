// Downloads an asset's whole file into "assets_service/<name>.tmp", checks its
// size and MD5 there, and only then moves it over the final file and records
// the MD5. A download cut by the transport is kept as the partial file.
#pragma once

#include <memory>

#include <assets/AssetLoader.h>
#include <assets/CdnAssetLoader.h>

namespace qvs {
namespace core {
class HttpDataWriter;
}
namespace assets {

class LoadAssetFromBeginning : public AssetLoader {
public:
    // finishesResume: a good download also ends the asset's partial file (the
    // fallback of a resume that could not continue).
    explicit LoadAssetFromBeginning(const std::shared_ptr<CdnAssetLoader>& cdn, bool finishesResume = false);
    // The loader must live until its callback has run.
    void load(const Assets::Info& info, int n, std::function<void(bool)> callback) override;

private:
    void complete(const CdnAssetLoader::Outcome& outcome, const Assets::Info& info,
                  const std::function<void(bool)>& callback);

    std::shared_ptr<CdnAssetLoader> cdn_;
    std::shared_ptr<core::HttpDataWriter> writer_;  // set while a request runs
    bool finishesResume_;
};

}  // namespace assets
}  // namespace qvs
