// Reads the response head line by line as the transport delivers it (status lines
// of every response on the way, header lines, the blank line), keeping only the
// final response: same-named fields (any letter case) are joined with ", ", the
// first spelling of the name kept. Never throws; bad lines are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace net {
namespace detail {

class ResponseHead {
public:
    // One line, its line end included or not. A status line ("HTTP/...") starts a
    // new response; a blank line ends the head.
    void addLine(const char* data, size_t size);

    // The blank line of a final response has arrived: a status of 200 or more that
    // is not a redirection the transport follows (3xx with a "Location" field).
    bool complete() const { return complete_; }
    // The blank line of a redirection has arrived (3xx with a "Location" field).
    bool redirection() const { return redirection_; }
    // The transport does not follow this redirection: it is the final response.
    void keepAsFinal() {
        redirection_ = false;
        complete_ = true;
    }
    int status() const { return status_; }

    // The "Location" field (any letter case); "" when absent.
    std::string location() const;
    // "Name: value" per field, in order of first arrival.
    std::vector<std::string> lines() const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    // The "Content-Length" field (that spelling) as an unsigned decimal; 0 when
    // absent, not a decimal number or too large.
    uint64_t contentLength() const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
    int status_ = 0;
    bool inHead_ = false;
    bool complete_ = false;
    bool redirection_ = false;
};

// A text made only of decimal digits (after trimming blanks) that fits 64 bits.
bool parseUnsignedDecimal(const std::string& text, uint64_t& out);

}  // namespace detail
}  // namespace net
