// Reads the account profile from the identity server's JSON and writes the
// personal values back as an update body. Stateless; any thread.
#pragma once

#include <string>

#include <identity/UserProfile.h>
#include <util/JSON.h>

namespace qvs {

class UserProfileJsonParser {
public:
    // A text that is no JSON throws util::JSON::ParseError unchanged.
    UserProfile parse(const std::string& text);
    // Values of unexpected types are skipped; a JSON error while reading becomes
    // qvs::Exception "JSON parse error when parsing user profile".
    UserProfile parse(const util::JSON& json);
    // {"personal": {...}} with every personal value but "email" and "isConfirmed".
    util::JSON toJson(const UserProfile& profile);
};

}  // namespace qvs
