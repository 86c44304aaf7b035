// The session login's wire forms: the request body and the 200 answer's parts.
#pragma once

#include <string>

#include <core/FormData.h>
#include <identity/Tokens.h>
#include <identity/UserProfile.h>
#include <util/JSON.h>

namespace qvs {
namespace identity {

struct SessionAnswer {
    Tokens tokens;
    UserProfile profile;
    std::string profileText;  // compact text of "profile" (of null when absent)
    util::JSON config;
};

// {"access": {pairs of access}, "refresh": {"token": refreshToken or null}}.
util::JSON createSessionLoginBody(const FormData& access, const std::string& refreshToken);
// Throws util::JSON exceptions for text that is not JSON, missing or mistyped
// "segments", "userAuth" or "config"; qvs::Exception for a profile it cannot read.
SessionAnswer parseSessionAnswer(const std::string& body);

}  // namespace identity
}  // namespace qvs
