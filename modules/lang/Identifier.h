// An interned name: a 16-bit handle into the process-wide identifier table plus a
// pointer to the interned text. Comparing identifiers compares handles.
#pragma once

#include <cstdint>
#include <string>

namespace lang {

class Identifier {
public:
    // The largest number of handles, "<na>" (handle 0) included.
    static constexpr uint32_t CAPACITY = 32768;

    // The empty identifier: handle 0, text "<na>".
    Identifier() noexcept;
    // Interns name; null or "" give the empty identifier.
    explicit Identifier(const char* name);
    explicit Identifier(const std::string& name);

    uint16_t handle() const noexcept { return handle_; }
    // The interned text; lives as long as the process.
    const char* c_str() const noexcept { return text_; }
    std::string toString() const { return text_; }

    bool operator==(const Identifier& o) const noexcept { return handle_ == o.handle_; }
    bool operator!=(const Identifier& o) const noexcept { return handle_ != o.handle_; }
    bool operator<(const Identifier& o) const noexcept { return handle_ < o.handle_; }

    // The handle of text, added when new; 0 for "". Throws lang::Exception when
    // the table is full. Safe from any thread.
    static uint16_t intern(const std::string& text);
    // The text of a handle already given out, "<identifier handle out of range>"
    // otherwise. Safe from any thread.
    static const std::string& name(uint16_t handle);

private:
    uint16_t handle_;
    const char* text_;
};

}  // namespace lang
