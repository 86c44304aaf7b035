// A user of a social network as the account profile lists it, the provider
// names of the networks and their mapping to the social service's codes.
#pragma once

#include <cstdint>
#include <string>

namespace qvs {

class User {
public:
    enum SocialNetwork : int32_t { NONE = 0, FACEBOOK = 1, GAMECENTER = 2 };

    // "facebook", "gamecenter"; "" for NONE and unknown values.
    static std::string socialNetworkToString(SocialNetwork network);
    // Exact, case-sensitive; anything else is NONE.
    static SocialNetwork socialNetworkFromString(const std::string& name);
    // FACEBOOK <-> service code 1, GAMECENTER <-> 3; everything else 0 / NONE.
    static int toSocialServiceType(SocialNetwork network);
    static SocialNetwork fromSocialServiceType(int service);

    User() = default;
    User(const User&) = default;
    User& operator=(const User&) = default;
    User(SocialNetwork network, const std::string& id, const std::string& avatarUrl, const std::string& name);

    SocialNetwork network = NONE;
    std::string id;  // the user's id in that network
    std::string avatarUrl;
    std::string name;  // display name in that network
};

// The public picture address of a facebook user; "" for every other network.
std::string getDefaultAvatarUrl(User::SocialNetwork network, const std::string& id);

}  // namespace qvs
