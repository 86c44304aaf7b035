/*
 * Counts references per URL and leaves downloads, cleaning and file touching to jobs on a worker.
 * A request adds a reference and queues a job; once the event has come, the user asks for the path
 * or takes the bytes, and the reference is given back. Entries, locks and the worker pointer sit
 * in a State that the jobs share, so a job never needs the cache object itself.
 */
#include <core/ContentCache.h>

#include <core/TaskDispatcher.h>
#include <core/detail/ContentCacheState.h>
#include <io/CacheFileSystem.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/EventProcessor.h>
#include <util/SHA1.h>

#include <future>

namespace qvs {

// Queues the event instead of calling the listeners directly, so they do not run inside the
// caller's stack or under its locks.
void ContentCache::State::post(const std::string& url, bool success) {
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, event, url, success);
}

// workerLock stays held across the enqueue, so the destructor cannot clear the pointer and destroy
// the dispatcher between the null test and the call. Once the pointer is null the job is silently
// discarded.
void ContentCache::State::onWorker(std::function<void()> job) {
    std::lock_guard<std::mutex> g(workerLock);
    if (worker) worker->enqueue(std::move(job));
}

// An unknown URL is ignored. After two requests for one URL the first drop leaves a count of 1 and
// the second erases the entry, together with data nobody took. Callers may already hold the lock,
// as takeData does, which is why it must be recursive.
void ContentCache::State::dropReference(const std::string& url) {
    std::lock_guard<std::recursive_mutex> g(lock);
    auto it = entries.find(url);
    if (it == entries.end()) return;
    if (it->second.refCount > 0) --it->second.refCount;
    if (it->second.refCount == 0) entries.erase(it);
}

// State receives DownloadEvent, so that member has to stay declared ahead of state_: members are
// initialised in declaration order.
ContentCache::ContentCache(core::AsyncServiceBase& owner, const std::string& folder, size_t maxBytes)
    : DownloadEvent(),
      state_(std::make_shared<State>(owner, folder, maxBytes, DownloadEvent)),
      worker_(new TaskDispatcher(true, false)) {
    // A plain pointer only: worker_ remains the owner, and the destructor must clear this copy
    // before the dispatcher goes.
    state_->worker = worker_.get();
}

// The pointer is cleared first, so a late onWorker call finds null and not a dispatcher being
// destroyed. The inner block releases workerLock before the reset; a job calling onWorker while
// the reset waits for it would otherwise deadlock.
ContentCache::~ContentCache() {
    {
        std::lock_guard<std::mutex> g(state_->workerLock);
        state_->worker = nullptr;
    }
    worker_.reset();
}

void ContentCache::setHeaders(const std::vector<std::string>& lines) {
    if (&lines == &state_->headers) return;
    state_->headers = lines;
}

// "a/b.png" gives "png", but "a/b.png?x=1" gives "" because "png?x=1" has 7 characters. A trailing
// dot also gives "".
std::string ContentCache::getFileExtension(const std::string& s) {
    const size_t dot = s.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = s.substr(dot + 1);
    return ext.size() <= 4 ? ext : "";
}

std::string ContentCache::makeFilePath(const std::string& url, const std::string& extension) const {
    return contentcache::makeFilePath(state_->folder, url, extension);
}

void ContentCache::requestFile(const std::string& url, const std::string& extension) {
    request(url, extension, false);
}

void ContentCache::requestData(const std::string& url) { request(url, "", true); }

// The reference is counted before the job is queued, so the entry exists when the job starts. The
// job captures the shared State and copies of the strings, not this.
void ContentCache::request(const std::string& url, const std::string& extension, bool keepData) {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    ++state_->entries[url].refCount;
    std::shared_ptr<State> state = state_;
    worker_->enqueue([state, url, extension, keepData] { contentcache::download(state, url, extension, keepData); });
}

// A returned path leaves the caller's reference in place, to be given back with release. A known
// URL whose file is not ready loses one reference here, so the caller must not release it again.
std::string ContentCache::getCachedFilePath(const std::string& url) {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    auto it = state_->entries.find(url);
    if (it == state_->entries.end()) return "";
    const std::string path = it->second.path;
    // The disk is checked as well, since the file may have been deleted after its path was stored.
    if (!path.empty() && io::CacheFileSystem::isFile(path)) {
        worker_->enqueue([path] {
            try {
                io::CacheFileSystem::touch(path);
            } catch (const io::IOException&) {
                // Deleted meanwhile: nothing to keep young.
            }
        });
        return it->second.absolutePath;
    }
    state_->dropReference(url);
    return "";
}

std::vector<uint8_t> ContentCache::takeData(const std::string& url) {
    std::lock_guard<std::recursive_mutex> g(state_->lock);
    auto it = state_->entries.find(url);
    if (it == state_->entries.end()) return {};
    // Moved out before dropReference, which may erase the entry and invalidate the iterator. If
    // two requests share a URL, the first call gets the bytes and the second an empty vector,
    // unless another download has filled the entry in between.
    std::vector<uint8_t> data = std::move(it->second.data);
    it->second.data.clear();
    state_->dropReference(url);
    return data;
}

void ContentCache::release(const std::string& url) { state_->dropReference(url); }

void ContentCache::clean() {
    // The job holds the promise: a job dropped by a disposed worker breaks it,
    // which ends the wait too.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::shared_ptr<State> state = state_;
    worker_->enqueue([state, done] {
        contentcache::clean(*state);
        done->set_value();
    });
    // Without this the function's own pointer would keep the promise alive, and a dropped job
    // could never break it. The wait below does not throw for a broken promise, whereas get would.
    done.reset();
    finished.wait();
}

namespace contentcache {

// Only the URL is hashed, so one URL requested with two extensions names two files. The limit of 4
// characters applies to an extension found in the URL, not to one passed in.
std::string makeFilePath(const std::string& folder, const std::string& url, const std::string& extension) {
    std::string base = util::sha1Hex(url);
    std::string ext = extension.empty() ? ContentCache::getFileExtension(url) : extension;
    // A URL's "extension" may hold a path separator ("x.b/c"): such a name would
    // point into a sub-folder that does not exist (a ":" would be read as a
    // drive by the path code), so the file gets none.
    bool usable = true;
    for (char c : ext)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) usable = false;
    if (!usable) ext.clear();
    if (!ext.empty()) base += "." + ext;
    return io::PathName(folder, base).path;
}

}  // namespace contentcache
}  // namespace qvs
