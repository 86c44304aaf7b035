// Root of the engine's exceptions: keeps the lang::Format it was made from and the
// message rendered from it, which what() answers.
#pragma once

#include <exception>
#include <string>

#include <lang/Format.h>

namespace lang {

class Throwable : public std::exception {
public:
    Throwable() = default;
    // Renders the format; a malformed one throws the FormatException instead.
    explicit Throwable(const Format& format);
    // Keeps the text unrendered: braces and backslashes stay as they are.
    explicit Throwable(const char* text);
    ~Throwable() override;

    const Format& getFormat() const noexcept { return format_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    Format format_;
    std::string message_;
};

// Called by catch-all handlers that swallow an exception on purpose.
inline void ignoreException() {}

}  // namespace lang
