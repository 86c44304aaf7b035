// A read-only mapping of a whole file; the holder reads size() bytes at data().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <lang/Object.h>

namespace io {

class MemoryMappedFile : public lang::Object {
public:
    // path is used as given. Throws io::IOException when the file cannot be opened
    // or mapped. An empty file has size 0 and a null data pointer.
    explicit MemoryMappedFile(const std::string& path);
    ~MemoryMappedFile() override;

    MemoryMappedFile(const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;

    size_t size() const { return size_; }
    const uint8_t* data() const { return data_; }

private:
    size_t size_ = 0;
    const uint8_t* data_ = nullptr;
};

}  // namespace io
