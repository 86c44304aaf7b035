// Parsing name(arguments) messages of the page, in one pass over the text.
#include <pf/JavaScriptCall.h>

namespace pf {
namespace {

bool isQuote(char c) { return c == '\'' || c == '"'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

JavaScriptCall parseJavaScriptCall(const std::string& message) {
    JavaScriptCall call;
    const size_t open = message.find('(');
    if (open == std::string::npos || open == 0) return call;
    const size_t close = message.find(')', open + 1);
    if (close == std::string::npos || close != message.size() - 1) return call;
    call.valid = true;
    call.functionName.assign(message, 0, open);
    const size_t first = open + 1;
    if (first == close) return call;  // "()" has no arguments; "( )" has one
    // Pieces between commas, each trimmed; a leading quote marks a string and is
    // dropped, a trailing quote of either kind is dropped.
    size_t pieces = 1;
    for (size_t i = first; i < close; ++i) pieces += message[i] == ',';
    call.arguments.reserve(pieces);
    call.isNumber.reserve(pieces);
    size_t begin = first;
    while (true) {
        size_t end = message.find(',', begin);
        if (end == std::string::npos || end > close) end = close;
        size_t b = begin, e = end;
        while (b < e && isBlank(message[b])) ++b;
        while (e > b && isBlank(message[e - 1])) --e;
        bool number = true;
        if (b < e && isQuote(message[b])) {
            ++b;
            number = false;
        }
        if (b < e && isQuote(message[e - 1])) --e;
        call.arguments.emplace_back(message, b, e - b);
        call.isNumber.push_back(number);
        if (end == close) break;
        begin = end + 1;
    }
    return call;
}

}  // namespace pf
