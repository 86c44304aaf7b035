#include <io/AtomicFileOutputStream.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <io/IOException.h>
#include <lang/Log.h>

namespace io {

namespace {

const char* const TAG = "AppDataOutputStream";
const char* const SOURCE = "io/source/std/AppDataOutputStream";

// Numbers the temporary files of this process; with the process id they give a
// name no live writer uses. A name left by a crashed process is skipped.
std::atomic<unsigned> temporaryCounter{0};

// Creates a temporary file that only this stream writes; returns its descriptor
// (or -1 with errno set) and its name.
int createTemporary(const std::string& path, std::string& name) {
    const std::string prefix = path + ".tmp." + std::to_string(static_cast<long>(getpid())) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// fsync of the folder holding path, so that the rename into it is durable.
bool syncFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

// The process id of a temporary file of target ("<target>.tmp.<pid>.<n>"), or
// 0 when name is not one.
long ownerOfTemporary(const std::string& name, const std::string& targetName) {
    const std::string prefix = targetName + ".tmp.";
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* at = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(at, &end, 10);
    if (end == at || *end != '.' || pid <= 0) return 0;
    const char* counter = end + 1;
    if (*counter == '\0') return 0;
    for (const char* c = counter; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
    }
    return pid;
}

// Removes the temporary files of path whose writing process has ended (a kill
// or a crash mid-save). A file of a live process, of this one, or one whose
// owner cannot be asked is left alone; a reused process id keeps its file.
void removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string targetName = path.substr(path.rfind('/') + 1);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const long self = static_cast<long>(getpid());
    while (const dirent* e = ::readdir(d)) {
        const long pid = ownerOfTemporary(e->d_name, targetName);
        if (pid == 0 || pid == self) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string stale = folder + "/" + e->d_name;
        if (::unlink(stale.c_str()) == 0) {
            lang::log::log(TAG, SOURCE, "removeStaleTemporaries", __LINE__, lang::log::INFO,
                           "Removed %s, left by an ended process", stale.c_str());
        }
    }
    ::closedir(d);
}

}  // namespace

AtomicFileOutputStream::AtomicFileOutputStream(const std::string& path, bool synchronize)
    : AtomicFileOutputStream(path, synchronize, "Failed to open {0} for writing with errno {1} ({2})") {}

AtomicFileOutputStream::AtomicFileOutputStream(const std::string& path, bool synchronize, const char* openFailure)
    : path_(path), synchronize_(synchronize) {
    const int fd = createTemporary(path_, temporary_);
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary_.c_str());
        }
        throw IOException(lang::Format(openFailure, path_, err, std::strerror(err)));
    }
}

AtomicFileOutputStream::~AtomicFileOutputStream() { finish(); }

size_t AtomicFileOutputStream::write(const void* data, size_t n) {
    if (broken_ || finished_) {
        throw IOException(lang::Format("Writing to {0} failed, stream state broken", path_));
    }
    size_t put = std::fwrite(data, 1, n, file_);
    if (put < n && std::ferror(file_)) {
        broken_ = true;
        throw IOException(lang::Format("Failed to write {1} bytes to {0}", path_, n));
    }
    return put;
}

void AtomicFileOutputStream::removeTemporary() { ::unlink(temporary_.c_str()); }

void AtomicFileOutputStream::discard() {
    if (finished_) return;
    finished_ = true;
    std::fclose(file_);
    file_ = nullptr;
    removeTemporary();
}

bool AtomicFileOutputStream::finish() {
    if (finished_) return saved_;
    finished_ = true;
    if (broken_) {
        std::fclose(file_);
        file_ = nullptr;
        removeTemporary();
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR,
                       "A write failed, not saving %s", path_.c_str());
        return false;
    }
    if (synchronize_ && (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)) {
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR, "Failed to synchronize, not saving %s: %s",
                       path_.c_str(), std::strerror(errno));
        broken_ = true;
    }
    if (std::fclose(file_) != 0) {
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR, "Cannot close file, not saving %s: %s",
                       path_.c_str(), std::strerror(errno));
        broken_ = true;
    }
    file_ = nullptr;
    if (broken_) {
        removeTemporary();
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR,
                       "Failed to rename %s to %s, not saving: %s", temporary_.c_str(), path_.c_str(),
                       std::strerror(errno));
        removeTemporary();
        broken_ = true;
        return false;
    }
    // The target holds the new bytes now; only their survival of a power loss
    // depends on the folder reaching the device.
    if (synchronize_ && !syncFolder(path_)) {
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR, "Failed to synchronize the folder of %s: %s",
                       path_.c_str(), std::strerror(errno));
    }
    saved_ = true;
    removeStaleTemporaries(path_);
    return true;
}

}  // namespace io
