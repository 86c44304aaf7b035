// Asset value loading: a file check or one HTTP GET, answered on the main thread.
#include <av/AVURLAsset.h>

#include <sys/stat.h>

#include <cstring>

#include <mutex>

#include <lang/EventProcessor.h>
#include <lang/Thread.h>
#include <net/HttpRequest.h>

namespace platform {

// Guards the way back from the fetch thread: owner is cleared by the asset's
// destructor (main thread) under lock, read by the posted completion (main thread).
struct AVURLAsset::Shared {
    std::mutex lock;
    AVURLAsset* owner = nullptr;
};

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

}  // namespace

AVURLAsset::AVURLAsset(const std::string& url) : url_(url), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
}

AVURLAsset::~AVURLAsset() {
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->owner = nullptr;
    }
    // The owner is cleared before this wait, so a result the thread still posts finds null and
    // runs nothing.
    fetch_ = nullptr;  // joins
}

std::string AVURLAsset::filePath(const std::string& url) {
    return startsWith(url, "file://") ? url.substr(7) : std::string();
}

void AVURLAsset::loadValuesAsynchronously(std::function<void()> completion) {
    // During loading this swaps the completion that finish() will run; once loading has ended, the
    // call starts nothing.
    completion_ = std::move(completion);
    if (status_ != STATUS_UNKNOWN) return;
    status_ = STATUS_LOADING;
    std::shared_ptr<Shared> shared = shared_;
    // Called on the fetch thread for HTTP and directly for files. Posting the result makes the
    // completion run later even when a file is answered at once. It captures shared and not this,
    // because the asset may be gone when the post runs.
    auto deliver = [shared](bool loaded, std::string error) {
        lang::event::EventProcessor::getDefault().enqueueFunction(
            0,
            [shared, loaded, error]() {
                AVURLAsset* owner;
                {
                    std::lock_guard<std::mutex> g(shared->lock);
                    owner = shared->owner;
                }
                // Called with the lock released: the completion may destroy the asset, whose
                // destructor takes the same lock.
                if (owner) owner->finish(loaded, error);
            },
            0);
    };
    if (startsWith(url_, "http://") || startsWith(url_, "https://")) {
        const std::string url = url_;
        fetch_ = new lang::Thread(
            [url, deliver]() {
                try {
                    net::HttpRequest request;
                    request.setTimeout(10000);
                    net::HttpResponse response = request.get(url);
                    // Only 200 counts, so another success code such as 206 fails, and so does a
                    // 200 with no body.
                    if (response.statusCode == 200 && !response.body.empty())
                        deliver(true, "");
                    else
                        deliver(false, "HTTP status " + std::to_string(response.statusCode));
                } catch (const std::exception& e) {
                    deliver(false, e.what());
                }
            },
            true);
        return;
    }
    const std::string path = filePath(url_);
    struct stat st;
    if (path.empty())
        deliver(false, "unsupported URL");
    else if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        deliver(false, "no such file");
    else
        deliver(true, "");
}

AVURLAsset::KeyValueStatus AVURLAsset::statusOfValue(const std::string& key) const {
    // Both keys share one status, since they load together.
    return key == "tracks" || key == "playable" ? status_ : STATUS_UNKNOWN;
}

void AVURLAsset::finish(bool loaded, const std::string& error) {
    status_ = loaded ? STATUS_LOADED : STATUS_FAILED;
    error_ = error;
    // Copied because the completion may call loadValuesAsynchronously() again, or destroy the
    // asset, while it is running.
    std::function<void()> completion = completion_;
    if (completion) completion();
}

}  // namespace platform
