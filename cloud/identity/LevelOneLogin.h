// The level-1 login: the signed access form POSTed to serverUrl +
// "/identity/2.0/access" through the synchronous client, and its answer's parser.
#pragma once

#include <string>

#include <identity/DeviceDefinition.h>
#include <identity/Tokens.h>

namespace qvs {

constexpr const char* ACCESS_PATH = "/identity/2.0/access";

// Throws qvs::Exception "Login level 1 failure: {0}" (code: the status) for any
// status but 200, the parser's exceptions, and the client's transport failures.
Tokens loginLevel1(const DeviceDefinition& definition);

// accessToken, refreshToken (strings), expiresIn (seconds; below 1: no expiry),
// segment (a string, else ""). Throws qvs::Exception "JSON parse error when
// parsing access response" or "Server responded with empty access token".
Tokens parseAccessResponse(const std::string& text);

}  // namespace qvs
