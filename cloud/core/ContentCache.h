// Files downloaded by URL, kept in a folder of the cache file system within a
// byte limit (least recently used files go first), with an event on the main
// thread when a URL's file is ready. Users hold the cache through std::shared_ptr
// and must destroy it before its owner service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lang/Event.h>
#include <lang/Object.h>

namespace qvs {

class TaskDispatcher;

namespace core {
class AsyncServiceBase;
}

class ContentCache : public lang::Object {
public:
    using DownloadEventType = lang::event::Event<void(const std::string& url, bool success)>;

    // Downloads run on owner's HTTP task queue; folder is relative to the cache root.
    ContentCache(core::AsyncServiceBase& owner, const std::string& folder, size_t maxBytes);
    // Waits for the cache's worker. Downloads still in flight complete without
    // touching the cache and announce nothing.
    ~ContentCache() override;
    ContentCache(const ContentCache&) = delete;
    ContentCache& operator=(const ContentCache&) = delete;

    // Header lines added to every download; set before the first request.
    void setHeaders(const std::vector<std::string>& lines);

    // The text after the last "." of s when it has 1 to 4 characters, else "".
    static std::string getFileExtension(const std::string& s);
    // folder + "/" + the URL's SHA-1 (40 upper-case hex digits) + "." + extension
    // (the given one, else the URL's) when there is one.
    std::string makeFilePath(const std::string& url, const std::string& extension) const;

    // Any thread: one reference and one download job per call; the outcome
    // arrives as DownloadEvent(url, success) on the main thread.
    void requestFile(const std::string& url, const std::string& extension);
    void requestData(const std::string& url);
    void request(const std::string& url, const std::string& extension, bool keepData);

    // The file's absolute path (and it becomes the youngest file), or "" when the
    // URL's file is not ready: then one reference is dropped.
    std::string getCachedFilePath(const std::string& url);
    // The bytes of a requestData download, moved out; drops one reference.
    std::vector<uint8_t> takeData(const std::string& url);
    // Drops one reference; the entry goes with the last one (its file stays).
    void release(const std::string& url);

    // Deletes the oldest files not in use until the folder holds at most
    // maxBytes. Runs on the cache's worker before each download; a call waits
    // for its turn there (one cleaning at a time).
    void clean();

    // Listeners connect through the default event processor.
    const DownloadEventType DownloadEvent;

    struct State;

private:
    std::shared_ptr<State> state_;
    // Last: destroyed first, so no job runs while the rest goes.
    std::unique_ptr<TaskDispatcher> worker_;
};

}  // namespace qvs
