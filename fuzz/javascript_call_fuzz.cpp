// Fuzz target: pf::parseJavaScriptCall over any message (unbalanced parentheses,
// quotes, commas): a valid call has a name before its "(", ends in its only ")",
// and one number flag per argument.
#include <pf/JavaScriptCall.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    const pf::JavaScriptCall call = pf::parseJavaScriptCall(message);
    if (call.arguments.size() != call.isNumber.size()) std::abort();
    if (!call.valid) {
        if (!call.arguments.empty() || !call.functionName.empty()) std::abort();
        return 0;
    }
    if (call.functionName.empty() || message.back() != ')') std::abort();
    if (message.compare(0, call.functionName.size() + 1, call.functionName + "(") != 0) std::abort();
    if (message.find(')', call.functionName.size() + 1) != message.size() - 1) std::abort();
    size_t total = 0;
    for (const std::string& a : call.arguments) total += a.size();
    if (total > message.size()) std::abort();
    return 0;
}
