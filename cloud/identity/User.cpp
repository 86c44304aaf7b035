/*
 * Translates a social network between its enum value, its provider name and its social service
 * code, and builds a facebook user's default picture address.
 */
#include <identity/User.h>

namespace qvs {

namespace {
constexpr const char* FACEBOOK_NAME = "facebook";
constexpr const char* GAMECENTER_NAME = "gamecenter";
constexpr const char* GRAPH_HOST = "https://graph.facebook.com";
constexpr int SERVICE_FACEBOOK = 1;
// Differs from the enum, where GAMECENTER is 2, so a cast between the two would pick the wrong
// network; the switches below do the mapping.
constexpr int SERVICE_PLATFORM = 3;
}  // namespace

User::User(SocialNetwork network_, const std::string& id_, const std::string& avatarUrl_, const std::string& name_)
    : network(network_), id(id_), avatarUrl(avatarUrl_), name(name_) {}

std::string User::socialNetworkToString(SocialNetwork network) {
    switch (network) {
        case FACEBOOK: return FACEBOOK_NAME;
        case GAMECENTER: return GAMECENTER_NAME;
        default: return "";
    }
}

User::SocialNetwork User::socialNetworkFromString(const std::string& name) {
    if (name == FACEBOOK_NAME) return FACEBOOK;
    if (name == GAMECENTER_NAME) return GAMECENTER;
    return NONE;
}

int User::toSocialServiceType(SocialNetwork network) {
    switch (network) {
        case FACEBOOK: return SERVICE_FACEBOOK;
        case GAMECENTER: return SERVICE_PLATFORM;
        // 0 is also what fromSocialServiceType turns into NONE, so an unmapped network stays
        // unmapped on the way back.
        default: return 0;
    }
}

User::SocialNetwork User::fromSocialServiceType(int service) {
    switch (service) {
        case SERVICE_FACEBOOK: return FACEBOOK;
        case SERVICE_PLATFORM: return GAMECENTER;
        default: return NONE;
    }
}

std::string getDefaultAvatarUrl(User::SocialNetwork network, const std::string& id) {
    if (network != User::FACEBOOK) return "";
    // Built once, on the first call for a facebook user; the language makes that initialization
    // thread-safe.
    static const std::string host = std::string(GRAPH_HOST) + "/v2.7/";
    static const std::string tail = "/picture?type=normal";
    std::string url;
    url.reserve(host.size() + id.size() + tail.size());
    // The id goes in unescaped: "42" gives a path of /v2.7/42/picture?type=normal.
    url.append(host).append(id).append(tail);
    return url;
}

}  // namespace qvs
