// A media asset for a URL whose "tracks" and "playable" values load
// asynchronously: a file URL loads when it names an existing non-empty file, an
// http(s) URL when a GET answers 200 with a body; anything else fails. The
// completion always runs later, on the main thread, through the default event
// processor, and never after the asset is gone. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace lang {
class Thread;
}

namespace platform {

class AVURLAsset : public lang::Object {
public:
    enum KeyValueStatus { STATUS_UNKNOWN = 0, STATUS_LOADING = 1, STATUS_LOADED = 2, STATUS_FAILED = 3 };

    explicit AVURLAsset(const std::string& url);
    // Waits for a running fetch; its completion is then never run.
    ~AVURLAsset() override;

    const std::string& url() const { return url_; }
    // Starts loading once; later calls only replace the completion.
    void loadValuesAsynchronously(std::function<void()> completion);
    // "tracks" or "playable"; other keys stay unknown.
    KeyValueStatus statusOfValue(const std::string& key) const;
    // Why the values failed to load; "" otherwise.
    const std::string& error() const { return error_; }

    // The local path of a "file://" URL ("" for other URLs).
    static std::string filePath(const std::string& url);

private:
    struct Shared;
    void finish(bool loaded, const std::string& error);

    std::string url_;
    KeyValueStatus status_ = STATUS_UNKNOWN;
    std::string error_;
    std::function<void()> completion_;
    std::shared_ptr<Shared> shared_;  // the fetch thread's link back, cut in the destructor
    lang::Ptr<lang::Thread> fetch_;
};

}  // namespace platform
