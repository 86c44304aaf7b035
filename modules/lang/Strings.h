// Free string helpers used by every layer: numbers to text and back, case mapping,
// trimming, splitting, printf-style formatting into std::string and conversion
// between UTF-8, UTF-16 and UTF-32 texts (through lang::UTFConverter).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace lang {

// sprintf with "%d", "%lld", "%lu" and "%f" (six decimals).
std::string toString(int value);
std::string toString(long long value);
std::string toString(unsigned long value);
std::string toString(float value);

// strtoul of text in base. Stores the characters used through consumed when it is
// not null. Throws std::invalid_argument when no digit is read and
// std::out_of_range when the value does not fit.
unsigned long toNumber(const std::string& text, size_t* consumed, int base);

// Byte-wise copies through the C library's tolower / toupper.
std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);

// A copy without leading and trailing tab, line feed, carriage return and space.
std::string trim(const std::string& text);

// The pieces between non-overlapping occurrences of separator, empty pieces kept;
// the text after the last occurrence is always the last piece. An empty separator
// gives the whole text as the only piece.
std::vector<std::string> split(const std::string& text, const std::string& separator);

// vsnprintf into buffer; returns its result.
int formatToBuffer(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Formats into out, using out's current size as the first buffer and growing it
// once when the text does not fit. Returns the text's length, or a negative value
// (out emptied) when formatting or growing fails.
int vformat(std::string& out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-32 to UTF-8; code points the encoder refuses are dropped.
std::string toUTF8(const std::wstring& text);
// UTF-16 (host-order units) to UTF-8; undecodable units are skipped one at a time.
std::string toUTF8(const std::u16string& text);
// UTF-8 to UTF-32; a byte that does not start a decodable sequence is skipped.
std::wstring toWString(const std::string& text);
// UTF-8 to UTF-16 units; undecodable bytes are skipped one at a time.
std::u16string toUTF16(const std::string& text);

// The offset of the first byte that does not start a UTF-8 sequence (broken,
// truncated, overlong, a surrogate or beyond U+10FFFF), or std::string::npos
// when the whole text is UTF-8.
size_t findInvalidUTF8(const std::string& text);
// A copy with each byte findInvalidUTF8 would name replaced by U+FFFD, for text
// meant for people (log lines) that must be valid wherever it goes next.
std::string replaceInvalidUTF8(const std::string& text);

}  // namespace lang
