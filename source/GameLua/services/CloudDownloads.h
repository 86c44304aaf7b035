// The game's sample downloads from a configured cloud, once the device has
// logged in: one named asset through the assets service and one file through a
// content cache owned by a small demo service. Outcomes are logged on the main
// thread (tag "Cloud"): "cloud: asset <name> ready" and "cloud: content <url>
// ready (N bytes)", or what failed; the game plays on either way.
#pragma once

#include <memory>
#include <string>

#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {
class Assets;
class ContentCache;
class IdentitySessionBase;
}  // namespace qvs

namespace services {

class CloudDownloads {
public:
    static constexpr const char* SAMPLE_ASSET = "sample_asset.txt";
    // The sample file's path on the cloud's content server.
    static constexpr const char* SAMPLE_CONTENT_PATH = "/cdn/sample_content.txt";

    // baseUrl: the cloud's address without a trailing "/".
    CloudDownloads(const std::shared_ptr<qvs::IdentitySessionBase>& identity, const std::string& baseUrl);
    // Downloads still under way end unreported.
    ~CloudDownloads();
    CloudDownloads(const CloudDownloads&) = delete;
    CloudDownloads& operator=(const CloudDownloads&) = delete;

    // Main thread; the first call starts both downloads, later ones do nothing.
    void start();
    // Main thread: logs both samples as failed with reason (an offline game).
    static void logUnavailable(const std::string& baseUrl, const std::string& reason);
    // Main thread: the same, once, unless the downloads have started (a login
    // that failed; the downloads start after a later one succeeds).
    void noteUnavailable(const std::string& reason);

    class DemoService;

private:
    void onContent(const std::string& url, bool ok);

    std::shared_ptr<qvs::IdentitySessionBase> identity_;
    std::string contentUrl_;
    bool started_ = false;
    bool noted_ = false;
    std::unique_ptr<qvs::Assets> assets_;
    std::unique_ptr<DemoService> owner_;         // before the cache: it outlives it
    std::shared_ptr<qvs::ContentCache> cache_;
    lang::Ptr<lang::event::Link> link_;
};

}  // namespace services
