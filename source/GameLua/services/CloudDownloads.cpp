/*
 * Runs two independent sample downloads and logs how each one ends. start launches both; the asset
 * reports through its own callbacks, while the content file reports through the cache's download
 * event, which arrives in onContent. The flags started_ and noted_ keep the downloads and the
 * failure note from repeating.
 */
#include <GameLua/services/CloudDownloads.h>

#include <exception>

#include <assets/Assets.h>
#include <core/AsyncServiceBase.h>
#include <core/ContentCache.h>
#include <core/LogMask.h>
#include <io/BasicFileSystem.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>

namespace services {

namespace {
// The demo's cache folder under the cache root, and its byte limit.
const char* const CACHE_FOLDER = "cloudSamples";
// 1 << 20 is 1,048,576 bytes, or 1 MiB.
const size_t CACHE_BYTES = 1 << 20;

void logCloud(const char* format, const std::string& a, const std::string& b = "") {
    lang::log::log("Cloud", __FILE__, "CloudDownloads", __LINE__, lang::log::INFO, format, a.c_str(), b.c_str());
}
}  // namespace

// The asynchronous service whose task queue runs the cache's downloads.
class CloudDownloads::DemoService : public qvs::core::AsyncServiceBase {
public:
    DemoService() : AsyncServiceBase("CloudSamples") {}
    // The thread is stopped here, while the derived object is still whole, and not left to the
    // base destructor.
    ~DemoService() override {
        unlinkRun();
        stopThread();
    }
};

CloudDownloads::CloudDownloads(const std::shared_ptr<qvs::IdentitySessionBase>& identity, const std::string& baseUrl)
    : identity_(identity), contentUrl_(baseUrl + SAMPLE_CONTENT_PATH) {}

// Order matters: dropping the link first keeps events from reaching this object during teardown,
// and the cache goes before the service it was built on.
CloudDownloads::~CloudDownloads() {
    link_ = nullptr;
    cache_.reset();
    owner_.reset();
    assets_.reset();
}

void CloudDownloads::logUnavailable(const std::string& baseUrl, const std::string& reason) {
    logCloud("cloud: asset %s failed (%s)", SAMPLE_ASSET, reason);
    logCloud("cloud: content %s failed (%s)", baseUrl + SAMPLE_CONTENT_PATH, reason);
}

void CloudDownloads::noteUnavailable(const std::string& reason) {
    if (started_ || noted_) return;
    noted_ = true;
    logCloud("cloud: asset %s failed (%s)", SAMPLE_ASSET, reason);
    logCloud("cloud: content %s failed (%s)", contentUrl_, reason);
}

void CloudDownloads::start() {
    if (started_) return;
    // Set before any work, so a start that throws is not tried again by a later call.
    started_ = true;
    try {
        assets_.reset(new qvs::Assets(identity_, qvs::Assets::SEGMENT_BACKEND_NONE));
        // These callbacks capture nothing, so they do not depend on this object's lifetime.
        assets_->load(
            {SAMPLE_ASSET},
            [](const std::map<std::string, std::string>& paths) {
                auto it = paths.find(SAMPLE_ASSET);
                if (it != paths.end())
                    logCloud("cloud: asset %s ready (%s)", SAMPLE_ASSET, it->second);
                else
                    logCloud("cloud: asset %s failed (%s)", SAMPLE_ASSET, "not announced");
            },
            [](const std::vector<std::string>&, const std::vector<std::string>&, qvs::Assets::ErrorCode,
               const std::string& message) {
                // The service's message is masked before it reaches the log.
                logCloud("cloud: asset %s failed (%s)", SAMPLE_ASSET, qvs::maskSecrets(message));
            },
            nullptr);
    } catch (const std::exception& e) {
        logCloud("cloud: asset %s failed (%s)", SAMPLE_ASSET, e.what());
    }
    // A separate try block lets the content download start even when the asset part threw.
    try {
        owner_.reset(new DemoService);
        cache_ = std::make_shared<qvs::ContentCache>(*owner_, CACHE_FOLDER, CACHE_BYTES);
        // Listening begins before the request so that an early result is not missed. The handler
        // captures this, hence the link's release in the destructor.
        link_ = lang::event::EventProcessor::getDefault().doListen(
            cache_->DownloadEvent, [this](const std::string& url, bool ok) { onContent(url, ok); });
        cache_->requestFile(contentUrl_, "");
    } catch (const std::exception& e) {
        logCloud("cloud: content %s failed (%s)", contentUrl_, e.what());
    }
}

// Ends in one of two ways: a failed download, or a success whose file can't be found, both logged
// as failed. Each path gives up the cache reference once.
void CloudDownloads::onContent(const std::string& url, bool ok) {
    if (!ok) cache_->release(url);
    // Without a file the call has dropped the reference itself.
    const std::string path = ok ? cache_->getCachedFilePath(url) : "";
    if (path.empty()) {
        logCloud("cloud: content %s failed (%s)", url, "download failed");
        return;
    }
    // The size is read while the reference is still held, since the cache may drop the file after
    // release.
    const long long bytes = static_cast<long long>(io::BasicFileSystem::getSize(path));
    cache_->release(url);
    lang::log::log("Cloud", __FILE__, "CloudDownloads", __LINE__, lang::log::INFO, "cloud: content %s ready (%lld bytes)",
                   url.c_str(), bytes);
}

}  // namespace services
