// Fuzz target: the HTTP response-head reader over lines of any bytes (status
// lines, header lines, joins, Content-Length), and the unsigned decimal parser.
#include <net/detail/ResponseHead.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    net::detail::ResponseHead head;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            head.addLine(text + start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < size) head.addLine(text + start, size - start);
    size_t total = 0;
    for (const std::string& line : head.lines()) {
        if (line.find(": ") == std::string::npos) std::abort();
        total += line.size();
    }
    if (total > 2 * size + 2 * head.fields().size()) std::abort();
    if (head.status() < 0 || head.status() > 999) std::abort();
    (void)head.contentLength();
    // An accepted number prints back as the input's digits without leading zeros.
    uint64_t parsed = 0;
    const std::string all(text, size);
    if (net::detail::parseUnsignedDecimal(all, parsed)) {
        std::string digits;
        for (char c : all)
            if (c >= '0' && c <= '9') digits += c;
        const size_t first = digits.find_first_not_of('0');
        if (std::to_string(parsed) != (first == std::string::npos ? "0" : digits.substr(first))) std::abort();
    }
    return 0;
}
