// The recording analytics SDK.
#include <analyticssdk/AnalyticsSdk.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <lang/Log.h>
#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

const char* const TAG = "AnalyticsSdk";

struct Recorded {
    bool reportsOnPause = false;
    int sessions = 0;
    std::string key;
    std::vector<AnalyticsSdk::Event> events;
};

Recorded& recorded() {
    static Recorded r;
    return r;
}

// The log, held open for appending while its path names the same file: one
// write per line, never a rewrite of what is there. Reopened when the
// application-data folder changes or the file was removed or replaced; closed by
// reset() and after a failed write.
class LogFile {
public:
    void append(const std::string& bytes) {
        const std::string path = StateFile(AnalyticsSdk::FILE_NAME, TAG).path();
        if (!isOpenAt(path)) {
            close();
            fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                fail("open", path);
                return;
            }
            struct stat info;
            if (::fstat(fd_, &info) == 0) {
                device_ = info.st_dev;
                inode_ = info.st_ino;
            }
            path_ = path;
        }
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                const int error = n < 0 ? errno : ENOSPC;
                // A line is in the file whole or not at all: cut off what part of it went out.
                const off_t end = written > 0 ? ::lseek(fd_, 0, SEEK_END) : -1;
                if (end >= static_cast<off_t>(written)) {
                    const int cut = ::ftruncate(fd_, end - static_cast<off_t>(written));
                    (void)cut;  // nothing more can be done about a log that refuses both
                }
                errno = error;
                fail("write", path_);
                close();
                return;
            }
        }
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

private:
    bool isOpenAt(const std::string& path) const {
        if (fd_ < 0 || path != path_) return false;
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
    }

    static void fail(const char* what, const std::string& path) {
        lang::log::log(TAG, __FILE__, "append", __LINE__, lang::log::ERROR, "Cannot %s %s (%s); the line is lost",
                       what, path.c_str(), std::strerror(errno));
    }

    int fd_ = -1;
    std::string path_;
    dev_t device_ = 0;  // of the open file, to notice a replaced one
    ino_t inode_ = 0;
};

// Never destroyed: an event logged during static destruction still finds it (the
// descriptor closes with the process).
LogFile& logFile() {
    static LogFile* f = new LogFile();
    return *f;
}

void append(const util::JSON& line) {
    std::string text;
    try {
        text = line.toString();
    } catch (const util::JSON::NotUTF8& e) {
        // An event name or parameter that is not UTF-8: left out of the file.
        lang::log::log("AnalyticsSdk", __FILE__, "append", __LINE__, lang::log::WARNING, "Event not written: %s",
                       e.what());
        return;
    }
    logFile().append(text + "\n");
}

}  // namespace

void AnalyticsSdk::setSessionReportsOnPauseEnabled(bool enabled) { recorded().reportsOnPause = enabled; }

void AnalyticsSdk::startSession(const std::string& apiKey) {
    Recorded& r = recorded();
    ++r.sessions;
    r.key = apiKey;
    util::JSON line;
    line["session"] = util::JSON(r.sessions);
    append(line);
}

void AnalyticsSdk::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    recorded().events.push_back(Event{name, parameters});
    util::JSON line;
    line["event"] = util::JSON(name);
    line["parameters"] = util::JSON(parameters);
    append(line);
}

bool AnalyticsSdk::sessionReportsOnPause() { return recorded().reportsOnPause; }
int AnalyticsSdk::sessionsStarted() { return recorded().sessions; }
const std::string& AnalyticsSdk::sessionKey() { return recorded().key; }
const std::vector<AnalyticsSdk::Event>& AnalyticsSdk::events() { return recorded().events; }
void AnalyticsSdk::reset() {
    recorded() = Recorded();
    logFile().close();
}

}  // namespace platform
