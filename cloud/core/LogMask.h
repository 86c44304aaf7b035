// Hides secrets in text bound for a log: the value of an "X-Access-Token: " header
// line, and the values of the keys accessToken, refreshToken, token,
// level1RefreshToken, clientSignature and signature where they stand as form
// pairs (key=value after the start, "?" or "&") or as JSON string members
// ("key": "value"). Each hidden value becomes "****"; empty values stay empty.
#pragma once

#include <string>

namespace qvs {

std::string maskSecrets(const std::string& text);

}  // namespace qvs
