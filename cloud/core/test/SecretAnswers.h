// Test data: answers that carry a token and cannot be read, with the token at
// several distances from the point where reading fails (a parse error quotes up
// to 80 bytes from there).
#pragma once

#include <string>
#include <vector>

namespace cloudtest {

const char* const LEAKED_TOKEN = "LEAKEDACCESSTOKEN0001";

inline std::vector<std::string> unreadableAnswersWithToken() {
    const std::string t = LEAKED_TOKEN;
    std::vector<std::string> out = {
        // The token right at the failure point: a missing ':'.
        R"({"segments":[3],"userAuth":{"accessToken" ")" + t + R"(","refreshToken":"r","expiresIn":60}})",
        // A cut answer: the string that holds the token never ends.
        R"({"accessToken":")" + t,
        // The token before the failure point.
        R"({"accessToken":")" + t + R"(","accessTokenExpiresIn":})",
    };
    // The token 15, 45 and 74 bytes after the failure point (the last one only
    // partly within a quoted excerpt).
    for (size_t pad : {0, 30, 59}) out.push_back("{\"k\":@" + std::string(pad, 'x') + "\"accessToken\":\"" + t + "\"}");
    return out;
}

// True when text holds any 6 consecutive characters of the token.
inline bool showsToken(const std::string& text) {
    const std::string t = LEAKED_TOKEN;
    for (size_t i = 0; i + 6 <= t.size(); ++i)
        if (text.find(t.substr(i, 6)) != std::string::npos) return true;
    return false;
}

}  // namespace cloudtest
