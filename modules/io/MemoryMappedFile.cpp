#include <io/MemoryMappedFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>

#include <io/IOException.h>

namespace io {

MemoryMappedFile::MemoryMappedFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        int err = errno;
        throw IOException(lang::Format("Failed to open {0} with errno {1} ({2})", path, err, std::strerror(err)));
    }
    // Only a regular file has a size to map (a folder opens too on POSIX).
    struct stat st;
    bool statted = fstat(fileno(file), &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        int err = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        std::fclose(file);
        throw IOException(lang::Format("Failed to map {0} with errno {1} ({2})", path, err, std::strerror(err)));
    }
    // The size fstat gave: a regular file's, so no seek to its end is needed.
    const size_t size = static_cast<size_t>(st.st_size);
    if (size > 0) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(file), 0);
        int err = errno;
        std::fclose(file);  // the mapping stays valid without the descriptor
        if (mapped == MAP_FAILED) {
            throw IOException(lang::Format("Failed to map {0} with errno {1} ({2})", path, err, std::strerror(err)));
        }
        size_ = size;
        data_ = static_cast<const uint8_t*>(mapped);
    } else {
        std::fclose(file);
    }
}

MemoryMappedFile::~MemoryMappedFile() {
    if (data_) munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace io
