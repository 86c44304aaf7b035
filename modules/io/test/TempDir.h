// Test helpers: a fresh temporary folder removed afterwards, small file helpers,
// a log listener that keeps the records, and guards for the application folders
// and for environment variables.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <functional>

#include <io/AppFolders.h>
#include <io/IOException.h>
#include <lang/Log.h>

namespace iotest {

// The message of the exception of type E that f throws, or "no exception".
template <class E = io::IOException>
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

inline void removeTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") removeTree(path + "/" + n);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/plumora-io-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { removeTree(path); }
    // path + "/" + rel
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
    std::string path;
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The names in folder that begin with prefix.
inline std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::string(e->d_name).compare(0, prefix.size(), prefix) == 0) names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

// While it lives, no regular file of this process grows past `bytes`: writes
// beyond fail with EFBIG, as on a full disk (SIGXFSZ is ignored meanwhile).
// Keep its scope to the writes under test: it holds for every file.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    rlimit saved{};
    sighandler_t previousHandler = SIG_DFL;
};

// Records may come from any thread (workers log too); has() reads under the
// same lock, and tests read records directly once the threads are quiet.
struct LogCapture : lang::log::Listener {
    LogCapture() { lang::log::addLogListener(this); }
    ~LogCapture() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override {
        std::lock_guard<std::mutex> g(lock);
        records.push_back(r);
    }
    bool has(int level, const std::string& text) const {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& r : records) {
            if (r.level == level && r.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
    mutable std::mutex lock;
    std::vector<lang::log::Record> records;
};

// Restores the three application folders when it goes out of scope.
struct FolderGuard {
    FolderGuard() : bundle(io::getBundlePath()), data(io::getAppDataPath()), cache(io::getCachePath()) {}
    ~FolderGuard() {
        io::setBundlePath(bundle);
        io::setAppDataPath(data);
        io::setCachePath(cache);
    }
    std::string bundle, data, cache;
};

// Sets an environment variable (unsets it for a null value) for the guard's life
// and puts the old value back.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    EnvGuard(const char* name, const std::string& value) : EnvGuard(name, value.c_str()) {}
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace iotest
