// Number conversion, case mapping, trimming and splitting of lang/Strings.h.
#include <lang/Strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace lang {

// Turns numbers into text and back, and derives new strings from a source text that stays
// unchanged. Printing goes through format(), while parsing goes through strtoul, whose two kinds
// of failure become exceptions. The case and trimming helpers look at single bytes, so they have
// no notion of multi-byte characters.
std::string toString(int value) { return format("%d", value); }

std::string toString(long long value) { return format("%lld", value); }

std::string toString(unsigned long value) { return format("%lu", value); }

std::string toString(float value) { return format("%f", static_cast<double>(value)); }

unsigned long toNumber(const std::string& text, size_t* consumed, int base) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an old ERANGE
    // would be taken for a new one.
    errno = 0;
    const unsigned long value = std::strtoul(begin, &end, base);
    // No digits were read. Text after the number is no error: "12px" in base 10 gives 12 with 2
    // characters consumed.
    if (end == begin) {
        throw std::invalid_argument(format("could not convert '%s' to number", begin));
    }
    if (errno == ERANGE) {
        throw std::out_of_range(format("data type cannot represent '%s'", begin));
    }
    if (consumed) *consumed = static_cast<size_t>(end - begin);
    return value;
}

std::string toLower(const std::string& text) {
    std::string out(text);
    // The inner cast matters where char is signed: tolower is undefined for negative values other
    // than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string toUpper(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string& text) {
    static const char blanks[] = "\t\n\r ";
    const size_t first = text.find_first_not_of(blanks);
    // Empty or all-blank text ends here, so the search for last below is certain to succeed.
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    // An empty separator would match at start again and again without moving forward.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    // Each search resumes after the whole separator: "a,,b" split at "," gives "a", "" and "b".
    for (size_t hit; (hit = text.find(separator, start)) != std::string::npos;
         start = hit + separator.size()) {
        pieces.push_back(text.substr(start, hit - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace lang
