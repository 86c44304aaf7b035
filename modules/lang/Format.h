// Message pattern with numbered placeholders {0}..{9} (optional number spec after a
// comma, backslash escapes) and up to ten arguments; rendered only on demand.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

namespace lang {

class Format {
public:
    class Arg {
    public:
        enum Kind { NONE = 0, NUMBER = 1, TEXT = 2 };

        Arg() = default;
        Arg(const std::string& s) : text(s), kind(TEXT) {}
        Arg(const char* s) : text(s ? s : ""), kind(TEXT) {}
        Arg(const char* begin, const char* end) : text(begin, end), kind(TEXT) {}
        template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value>>
        Arg(N n) : value(static_cast<double>(n)), kind(NUMBER) {}

        double value = 0.0;
        std::string text;
        int kind = NONE;
    };

    static constexpr int MAX_ARGS = 10;

    Format() = default;
    explicit Format(const std::string& text);
    Format(const std::string& text, const Arg& a0);
    Format(const std::string& text, const Arg& a0, const Arg& a1);
    Format(const std::string& text, const Arg& a0, const Arg& a1, const Arg& a2);
    Format(const std::string& text, const Arg& a0, const Arg& a1, const Arg& a2, const Arg& a3);

    // Writes the NUL-terminated expansion into buffer. Returns the bytes the whole
    // output takes including its NUL when it fits; a result above size means it
    // was truncated, and is then only the point where rendering stopped plus one
    // (a lower bound of the room needed). Throws lang::FormatException on
    // malformed text.
    size_t render(char* buffer, size_t size) const;
    std::string toString() const;

    const std::string& text() const { return text_; }
    int argCount() const { return argCount_; }
    const Arg& arg(int i) const { return args_[i]; }

private:
    std::string text_;
    int argCount_ = 0;
    Arg args_[MAX_ARGS];
};

}  // namespace lang
