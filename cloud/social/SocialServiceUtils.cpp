/*
 * Translates between the client's plain records, where an empty text means nothing given, and the
 * platform-side objects, where an absent optional does. Request conversions build a new object and
 * return it with its defaults when given null. Response conversions fill an object the caller
 * owns, write only the properties that are present and do nothing when either side is null. The
 * rest are helpers for finding the front view controller, splitting URL queries and supplying
 * colors.
 */
#include <social/SocialServiceUtils.h>

#include <cstring>
#include <mutex>

#include <util/PercentDecoding.h>

namespace qvs {
namespace social {
namespace {

std::mutex g_hookMutex;
SocialServiceUtils::RootViewControllerHook g_rootHook;  // guarded by g_hookMutex

// Turns the client's "empty" into the platform's "unset".
std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::string SocialServiceUtils::convertString(const std::string* text) { return text ? *text : std::string(); }

std::vector<std::string> SocialServiceUtils::convertStringVector(const std::vector<std::string>* texts) {
    return texts ? *texts : std::vector<std::string>();
}

std::vector<std::string> SocialServiceUtils::convertServices(const std::vector<std::string>* services) {
    return convertStringVector(services);
}

std::map<std::string, std::string> SocialServiceUtils::convertStringMap(const std::map<std::string, std::string>* map) {
    return map ? *map : std::map<std::string, std::string>();
}

// Accepts or refuses the text as a whole and returns it unchanged, with nothing escaped or
// decoded. A space or a non-ASCII byte makes it absent.
std::optional<std::string> SocialServiceUtils::convertURL(const std::string& text) {
    // The characters a URL may hold (RFC 3986 reserved and unreserved) and "%"
    // followed by two hexadecimal digits.
    static const char* const allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // The length is tested before the two digits are read. In "ab%4" the percent sign is
            // at 2 of 4 characters, 2 remain, and the text is refused.
            if (text.size() - i < 3 || !util::isHexDigit(text[i + 1]) || !util::isHexDigit(text[i + 2]))
                return std::nullopt;
            // Skips the two digits; the loop's own increment passes the percent sign. In "a%20b" i
            // goes from 1 to 3 and then to 4, the "b".
            i += 2;
        } else if (c == '\0' || !std::strchr(allowed, c)) {
            return std::nullopt;
        }
    }
    return text;
}

std::shared_ptr<SocialSharingRequest> SocialServiceUtils::convertSharingRequest(const Social::SharingRequest* request) {
    auto out = std::make_shared<SocialSharingRequest>();
    if (!request) return out;
    out->sharingType = request->sharingType;
    out->title = unlessEmpty(request->title);
    out->text = unlessEmpty(request->text);
    if (!request->url.empty()) out->url = convertURL(request->url);
    if (!request->imageURL.empty()) out->imageURL = convertURL(request->imageURL);
    return out;
}

std::shared_ptr<SocialGetFriendsRequest> SocialServiceUtils::convertGetFriendsRequest(
    const Social::GetFriendsRequest* request) {
    auto out = std::make_shared<SocialGetFriendsRequest>();
    if (!request) return out;
    out->friendsType = request->friendsType;
    out->pagination = unlessEmpty(request->pagination);
    return out;
}

// Here the identifiers, title and message are set even when empty, unlike the texts of a sharing
// request; only empty custom parameters are left unset.
std::shared_ptr<SocialAppRequest> SocialServiceUtils::convertAppRequest(const Social::AppRequest* request) {
    auto out = std::make_shared<SocialAppRequest>();
    if (!request) return out;
    out->userIds = request->userIds;
    out->title = request->title;
    out->message = request->message;
    out->interactionMode = request->interactionMode;
    if (!request->customParams.empty()) out->customParams = request->customParams;
    return out;
}

std::shared_ptr<SocialAppInviteRequest> SocialServiceUtils::convertAppInviteRequest(
    const Social::AppInviteRequest* request) {
    auto out = std::make_shared<SocialAppInviteRequest>();
    if (!request) return out;
    out->appLinkUrl = convertURL(request->appLinkUrl);
    if (!request->previewImageUrl.empty()) out->previewImageUrl = convertURL(request->previewImageUrl);
    return out;
}

// Fills the part common to all response kinds; the payload is added by the conversion for its
// kind. The status comes from the presence of an error alone, so CANCELED is never set here.
void SocialServiceUtils::convertSocialServiceResponse(const SocialServiceResponse& from, Social::Response* to) {
    if (!to) return;
    to->status = from.error ? Social::Response::ERROR : Social::Response::SUCCESS;
    to->service = Social::getServiceFromName(from.serviceName ? *from.serviceName : std::string());
    to->socialNetworkMessage = from.socialNetworkMessage ? *from.socialNetworkMessage : std::string();
    // Keeps the low 32 bits: -1 stays -1, and 4294967298 becomes 2. Going through the unsigned
    // type makes the first narrowing well defined.
    to->socialNetworkReturnCode = static_cast<int32_t>(static_cast<uint32_t>(from.socialNetworkReturnCode));
}

void SocialServiceUtils::convertSocialUserProfile(const SocialUserProfile* from, Social::GetUserProfileResponse* to) {
    if (!from || !to) return;
    // A profile is also a user, so the shared fields go through the same conversion as a friend's.
    convertSocialUser(from, &to->user);
    if (from->accessToken) to->accessToken = *from->accessToken;
    if (from->appId) to->appId = *from->appId;
}

void SocialServiceUtils::convertSocialSharingResult(const SocialSharingResult* from, Social::SharingResponse* to) {
    if (!from || !to) return;
    if (from->sharedPostId) to->sharedPostId = *from->sharedPostId;
}

void SocialServiceUtils::convertSocialGetFriendsResult(const SocialGetFriendsResult* from,
                                                       Social::GetFriendsResponse* to) {
    if (!from || !to) return;
    if (from->nextPage) to->nextPage = *from->nextPage;
    // Sized first so that each friend is converted in place. Users already in the list keep the
    // fields their counterpart leaves absent, so callers should pass a fresh response.
    to->friends.resize(from->friends.size());
    for (size_t i = 0; i < from->friends.size(); ++i) convertSocialUser(&from->friends[i], &to->friends[i]);
}

void SocialServiceUtils::convertSocialUser(const SocialUser* from, Social::User* to) {
    if (!from || !to) return;
    if (from->userId) to->userId = *from->userId;
    if (from->userName) to->userName = *from->userName;
    if (from->name) to->name = *from->name;
    if (from->profileImageURL) to->profileImageURL = *from->profileImageURL;
    // Merges into the target's map: a key in both takes the new value, and other keys already
    // there remain.
    if (from->customParams)
        for (const auto& p : *from->customParams) to->customParams[p.first] = p.second;
}

void SocialServiceUtils::setRootViewControllerHook(const RootViewControllerHook& hook) {
    std::lock_guard<std::mutex> g(g_hookMutex);
    g_rootHook = hook;
}

// Starts at the root the hook supplies and follows presented controllers to the end: if the root
// presents A and A presents B, the result is B. Without a hook, or when it yields null, the result
// is null.
lang::Ptr<platform::ViewController> SocialServiceUtils::topViewController() {
    // The hook is copied and called after the mutex is released, so it may itself call
    // setRootViewControllerHook without deadlock.
    RootViewControllerHook hook;
    {
        std::lock_guard<std::mutex> g(g_hookMutex);
        hook = g_rootHook;
    }
    lang::Ptr<platform::ViewController> top = hook ? hook() : nullptr;
    while (top && top->presentedViewController()) top = lang::Ptr<platform::ViewController>(top->presentedViewController());
    return top;
}

// Keeps the pieces with exactly one "=" whose value decodes: "a=1&b=x%20y&c&d=1=2" gives a as "1"
// and b as "x y". Keys are taken as written, only values are decoded, and the last of several
// equal keys wins.
std::map<std::string, std::string> SocialServiceUtils::parseURLQueryString(const std::string& query) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // The bound includes size(), where substr is still valid and yields an empty piece that is
    // skipped. The last piece sets start to size() + 1, which ends the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos) {
            const std::optional<std::string> value = util::percentDecodeUtf8(piece.substr(eq + 1));
            if (value) out[piece.substr(0, eq)] = *value;
        }
        start = end + 1;
    }
    return out;
}

Color SocialServiceUtils::disabledGray() { return Color{0.4f, 0.4f, 0.4f, 1.0f}; }
// The float divisor matters: 218 / 255 in integers would be 0, while here each channel is about
// 0.855.
Color SocialServiceUtils::textGray() { return Color{218 / 255.0f, 218 / 255.0f, 218 / 255.0f, 1.0f}; }
Color SocialServiceUtils::borderGray() { return Color{113 / 255.0f, 113 / 255.0f, 113 / 255.0f, 1.0f}; }

}  // namespace social
}  // namespace qvs
