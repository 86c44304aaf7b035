// One GET of an asset's file from its CDN address, its body streamed into a
// writer; the answer arrives on the owning service's worker thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvs {
namespace core {
class AsyncServiceBase;
class HttpDataWriter;
}  // namespace core

namespace assets {

class CdnAssetLoader {
public:
    struct Outcome {
        bool ok = false;                // status 200 or 206
        int status = 0;                 // 0 after a transport failure
        bool transportFailure = false;  // the request did not complete
    };

    explicit CdnAssetLoader(core::AsyncServiceBase& service);
    virtual ~CdnAssetLoader();

    // callback(true) for status 200 or 206. n has no effect on the request.
    void load(const std::string& url, int n, const std::shared_ptr<core::HttpDataWriter>& writer,
              const std::vector<std::string>& headers, const std::function<void(bool)>& callback);
    // As load, with the status and the kind of failure.
    void loadWithOutcome(const std::string& url, int n, const std::shared_ptr<core::HttpDataWriter>& writer,
                         const std::vector<std::string>& headers, const std::function<void(const Outcome&)>& callback);

private:
    core::AsyncServiceBase& service_;
};

}  // namespace assets
}  // namespace qvs
