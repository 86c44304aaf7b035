// Parsing name(arguments) messages of the page.
#include <pf/JavaScriptCall.h>

#include <lang/Strings.h>

namespace pf {
namespace {

bool isQuote(char c) { return c == '\'' || c == '"'; }

}  // namespace

JavaScriptCall parseJavaScriptCall(const std::string& message) {
    JavaScriptCall call;
    const size_t open = message.find('(');
    if (open == std::string::npos || open == 0) return call;
    const size_t close = message.find(')', open + 1);
    if (close == std::string::npos || close != message.size() - 1) return call;
    call.valid = true;
    call.functionName = message.substr(0, open);
    std::vector<std::string> pieces = lang::split(message.substr(open + 1, close - open - 1), ",");
    if (pieces.size() == 1 && pieces[0].empty()) return call;
    for (const std::string& raw : pieces) {
        std::string piece = lang::trim(raw);
        bool number = true;
        if (!piece.empty() && isQuote(piece[0])) {
            piece.erase(0, 1);
            number = false;
        }
        if (!piece.empty() && isQuote(piece.back())) piece.pop_back();
        call.arguments.push_back(piece);
        call.isNumber.push_back(number);
    }
    return call;
}

}  // namespace pf
