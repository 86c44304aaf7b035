#include <io/AppDataOutputStream.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <io/AppFolders.h>
#include <io/IOException.h>
#include <io/detail/RootedPath.h>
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

// fsync of the folder holding path, so that the rename into it is durable.
bool syncFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

}  // namespace

AppDataOutputStream::AppDataOutputStream(const std::string& path) : AppDataOutputStream(path, false) {}

AppDataOutputStream::AppDataOutputStream(const std::string& path, bool synchronize)
    : path_(detail::joinUnderRoot(getAppDataPath(), path)), synchronize_(synchronize) {
    const int fd = createTemporary(path_, temporary_);
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
    if (!file_) {
        const int err = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary_.c_str());
        }
        throw IOException(lang::Format("Failed to open {0} for writing, with errno {1} ({2})", path_, err,
                                       std::strerror(err)));
    }
}

AppDataOutputStream::~AppDataOutputStream() { finish(); }

size_t AppDataOutputStream::write(const void* data, size_t n) {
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

void AppDataOutputStream::removeTemporary() { ::unlink(temporary_.c_str()); }

void AppDataOutputStream::discard() {
    if (finished_) return;
    finished_ = true;
    std::fclose(file_);
    file_ = nullptr;
    removeTemporary();
}

bool AppDataOutputStream::finish() {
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
    return true;
}

}  // namespace io
