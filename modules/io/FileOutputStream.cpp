/*
 * Writes through one buffered FILE that the constructor opens and the destructor closes. A failed
 * open throws from the constructor, so the destructor never runs with a null file_. Data the
 * buffer still holds reaches the file only at close, which is why a failure there is logged.
 */
#include <io/FileOutputStream.h>

#include <cerrno>
#include <cstring>

#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Log.h>

namespace io {

FileOutputStream::FileOutputStream(const std::string& path) : FileOutputStream(path, false) {}

FileOutputStream::FileOutputStream(const std::string& path, bool append) : path_(PathName(path).path) {
    file_ = std::fopen(path_.c_str(), append ? "ab" : "wb");
    if (!file_) {
        // errno is copied before the message is built, since the calls that format it may
        // overwrite it.
        int err = errno;
        throw IOException(lang::Format("Failed to open {0} for writing with errno {1} ({2})", path_, err,
                                       std::strerror(err)));
    }
}

FileOutputStream::~FileOutputStream() {
    if (std::fclose(file_) != 0) {
        // Buffered bytes may be lost; the destructor cannot throw, so say so.
        int err = errno;
        lang::log::log("io", "io/source/std/FileOutputStream", "~Impl", __LINE__, lang::log::ERROR,
                       "Cannot close file %s: %s", path_.c_str(), std::strerror(err));
    }
}

size_t FileOutputStream::write(const void* data, size_t n) {
    size_t put = std::fwrite(data, 1, n, file_);
    if (put < n && std::ferror(file_)) {
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", n, path_));
    }
    return put;
}

}  // namespace io
