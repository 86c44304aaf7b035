/*
 * Reads a file through a C stdio handle that the constructor opens and the destructor closes.
 * Construction either yields an open handle or throws, so the other methods use it without a test.
 * Failures of read, skip and available throw, while seek returns false and tell gives 0.
 */
#include <io/FileInputStream.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Log.h>

namespace io {

FileInputStream::FileInputStream(const std::string& path) : path_(PathName(path).path) {
    if (!path_.empty() && (path_.back() == '/' || path_.back() == '\\')) {
        throw IOException(lang::Format("Failed to open {0} with errno {1}", path_, EINVAL));
    }
    file_ = std::fopen(path_.c_str(), "rb");
    // Saved at once, since later calls such as fclose may change errno.
    int err = errno;
    if (file_) {
        // A folder opens on POSIX but has no bytes and no size: refuse it here.
        struct stat st;
        if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
            // A throwing constructor runs no destructor, so the handle has to be closed here.
            std::fclose(file_);
            file_ = nullptr;
            err = EISDIR;
        }
    }
    if (!file_) {
        lang::log::log("io", "io/source/std/FileInputStream", "Impl", __LINE__, lang::log::WARNING,
                       "Failed to open %s with errno %08x (%s)", path_.c_str(), err, std::strerror(err));
        throw IOException(lang::Format("Failed to open {0} with errno {1} ({2})", path_, err, std::strerror(err)));
    }
}

FileInputStream::~FileInputStream() {
    if (file_) std::fclose(file_);
}

size_t FileInputStream::read(void* buffer, size_t n) {
    size_t got = std::fread(buffer, 1, n, file_);
    // A short count alone means the end of the file; the error flag makes it a failure.
    if (got < n && std::ferror(file_)) {
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", n, path_));
    }
    return got;
}

size_t FileInputStream::skip(size_t n) {
    // fseek takes a long, hence the bound. It can move past the end, so n is returned even when
    // fewer bytes were left.
    if (n > static_cast<size_t>(LONG_MAX) || std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) {
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", n, path_));
    }
    return n;
}

bool FileInputStream::seek(long offset, int whence) { return std::fseek(file_, offset, whence) == 0; }

size_t FileInputStream::tell() {
    long pos = std::ftell(file_);
    return pos < 0 ? 0 : static_cast<size_t>(pos);
}

size_t FileInputStream::available() {
    long pos = std::ftell(file_);
    // Measures by going to the end and back to pos: at 30 of 100 bytes the result is 70, and at
    // 120, past the end, it is 0.
    bool ok = pos >= 0 && std::fseek(file_, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file_) : -1;
    ok = ok && size >= 0 && std::fseek(file_, pos, SEEK_SET) == 0;
    if (!ok || std::ferror(file_)) throw IOException(lang::Format("Failed to seek {0}", path_));
    return size > pos ? static_cast<size_t>(size - pos) : 0;
}

}  // namespace io
