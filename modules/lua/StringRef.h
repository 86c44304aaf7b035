// A character range pushed to Lua with its length (so it may hold zero bytes)
// and used as a table key. Borrows the characters: the source must outlive it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace lua {

struct StringRef {
    StringRef(const char* text) : begin(text ? text : ""), end(begin + std::strlen(begin)) {}
    StringRef(const std::string& text) : begin(text.data()), end(text.data() + text.size()) {}
    StringRef(const char* first, const char* last) : begin(first), end(last) {}

    size_t size() const { return static_cast<size_t>(end - begin); }
    std::string str() const { return std::string(begin, end); }
    // Byte-wise equality with a zero-terminated text (zero bytes in the range count).
    bool operator==(const char* text) const {
        const size_t n = std::strlen(text);
        return size() == n && std::memcmp(begin, text, n) == 0;
    }

    const char* begin;
    const char* end;
};

}  // namespace lua
