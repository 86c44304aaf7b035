#include <io/AppDataOutputStream.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <io/AppFolders.h>
#include <io/IOException.h>
#include <io/detail/RootedPath.h>
#include <lang/Log.h>

namespace io {

namespace {

const char* const TAG = "AppDataOutputStream";
const char* const SOURCE = "io/source/std/AppDataOutputStream";

}  // namespace

AppDataOutputStream::AppDataOutputStream(const std::string& path) : AppDataOutputStream(path, false) {}

AppDataOutputStream::AppDataOutputStream(const std::string& path, bool synchronize)
    : path_(detail::joinUnderRoot(getAppDataPath(), path)), synchronize_(synchronize) {
    std::string tmp = path_ + ".tmp";
    file_ = std::fopen(tmp.c_str(), "wb");
    if (!file_) {
        int err = errno;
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

bool AppDataOutputStream::finish() {
    if (finished_) return saved_;
    finished_ = true;
    if (broken_) {
        std::fclose(file_);
        file_ = nullptr;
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
    if (broken_) return false;
    std::string tmp = path_ + ".tmp";
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
        // The new content survives in the temporary file; the target is untouched.
        lang::log::log(TAG, SOURCE, "~Impl", __LINE__, lang::log::ERROR,
                       "Failed to rename %s to %s, not saving: %s", tmp.c_str(), path_.c_str(), std::strerror(errno));
        broken_ = true;
        return false;
    }
    saved_ = true;
    return true;
}

}  // namespace io
