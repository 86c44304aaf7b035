// Continues an asset's partial file with a byte-range request. The ranged body
// goes to the ".tmp" first: only a 206 is appended to the partial file, a 200
// (a server that ignored the range) is the whole file. The result is checked by
// size and MD5 before it is put in place; when the resume cannot continue, one
// whole-file download follows.
#pragma once

#include <memory>

#include <assets/AssetLoader.h>
#include <assets/CdnAssetLoader.h>

namespace qvs {
namespace core {
class HttpDataWriter;
}
namespace assets {

class ResumeLoadAsset : public AssetLoader {
public:
    explicit ResumeLoadAsset(const std::shared_ptr<CdnAssetLoader>& cdn);
    // The loader must live until its callback has run.
    void load(const Assets::Info& info, int n, std::function<void(bool)> callback) override;

    // "Range: bytes=<have>-<size>": the end is the asset's size itself, read by
    // servers as the last byte.
    static std::string rangeHeader(uint64_t have, int64_t size);

private:
    void complete(const CdnAssetLoader::Outcome& outcome, const Assets::Info& info, int n,
                  const std::function<void(bool)>& callback);
    // Appends a 206 body to the partial file, or takes a 200 body as the whole
    // file, checks it and puts it in place; false on a mismatch (the partial
    // file and its record are then dropped).
    bool finishResume(const CdnAssetLoader::Outcome& outcome, const Assets::Info& info, uint64_t count,
                      bool writeFailed);

    std::shared_ptr<CdnAssetLoader> cdn_;
    std::shared_ptr<core::HttpDataWriter> writer_;  // set while a request runs
    std::shared_ptr<AssetLoader> fallback_;         // the whole-file download, when one runs
};

}  // namespace assets
}  // namespace qvs
