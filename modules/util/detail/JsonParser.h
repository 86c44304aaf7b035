// The JSON reader behind util::JSON::parse: a structural pre-scan that counts the
// elements of every container, then the main pass that builds the value with each
// container reserved to its count. Throws util::JSON::ParseError.
#pragma once

#include <cstddef>

#include <util/JSON.h>

namespace util {
namespace detail {

// Containers nested deeper than this are refused ("Nesting too deep"): copying,
// destroying and writing a value recurse once per level.
constexpr size_t JSON_MAX_DEPTH = 512;

// Parses the bytes [text, text + size); any bytes may occur, no terminator needed.
JSON parseJson(const char* text, size_t size);

}  // namespace detail
}  // namespace util
