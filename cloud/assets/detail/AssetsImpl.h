// The per-load worker of the assets service: one metadata request, then the
// assets one at a time in byte-wise name order, then one final report. Touched
// by the calling thread until the request is queued, then only by the service's
// worker thread, and last by the final report on the main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assets/Assets.h>
#include <assets/AssetsOptions.h>
#include <assets/Checksum.h>

namespace qvs {
namespace assets {

class AssetsImpl : public std::enable_shared_from_this<AssetsImpl> {
public:
    using OnMetadata = std::function<void(const std::map<std::string, Assets::Info>&)>;
    using OnMetadataError = std::function<void(const std::vector<std::string>&, const std::vector<std::string>&,
                                               Assets::ErrorCode, const std::string&)>;

    AssetsImpl(const std::shared_ptr<IdentitySessionBase>& identity, const AssetsOptions& options,
               Assets::Impl& service);

    void load(const std::vector<std::string>& names, int option, const Assets::OnSuccess& onSuccess,
              const Assets::OnError& onError, const Assets::OnProgress& onProgress);
    void loadMetadata(const std::vector<std::string>& names, const OnMetadata& onMetadata,
                      const OnMetadataError& onMetadataError);

private:
    void start(const std::map<std::string, Assets::Info>& assets);
    void loadNextAsset();
    void loadFromAssetInfo(const Assets::Info& info, bool rangeSupported);
    bool hasValidLocalCopy(const Assets::Info& info);
    void isHttpRangeSupported(const Assets::Info& info, const std::function<void(bool)>& callback);
    void reportLoadProgress(const Assets::Info& info);
    void reportLoadSuccess(const std::map<std::string, std::string>& results);
    void reportLoadError(std::vector<std::string> failed, Assets::ErrorCode code, const std::string& message);

    std::shared_ptr<IdentitySessionBase> identity_;
    double totalBytes_ = 0;
    double loadedBytes_ = 0;
    int option_ = 0;
    Assets::OnProgress onProgress_;
    Assets::OnSuccess onSuccess_;
    Assets::OnError onError_;
    std::vector<std::string> names_;
    std::map<std::string, Assets::Info> pending_;
    std::map<std::string, std::string> results_;
    std::map<std::string, std::string> loaded_;
    std::vector<std::string> pendingNames_;
    Checksum checksum_;
    Assets::Impl& service_;
    int segmentBackend_;
    bool checkRangeSupport_;
};

}  // namespace assets
}  // namespace qvs
