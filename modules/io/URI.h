// The parts of a location text that the virtual file system resolves:
// scheme ":" scheme-specific part ["?" query] ["#" fragment].
#pragma once

#include <string>

namespace io {

struct URI {
    URI() = default;
    // The scheme is the text before the first ":" when no "/" comes before it.
    explicit URI(const std::string& text);

    std::string text;
    std::string scheme;              // as written
    std::string schemeSpecificPart;  // after the ":" up to the "#", query included
    std::string query;               // after "?" up to "#"
    std::string fragment;            // after "#"
};

}  // namespace io
