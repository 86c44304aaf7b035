/*
 * Layers an account's tokens and profile over a device identity, level1_, which authorises the
 * refresh request. login() loads the refresh token from the registry, exchanges it for new tokens,
 * fetches the profile with them and then stores them. Tokens are guarded by the inherited state
 * lock, the profile and storage key by profileMutex_. A missing or refused refresh token ends in
 * onLoginRequired(), which the derived class defines.
 */
#include <identity/IdentityLevel2.h>

#include <core/CloudRegistry.h>
#include <core/Exception.h>
#include <core/FormDataBody.h>
#include <core/HttpClient.h>
#include <core/Log.h>
#include <identity/HttpCloudClient.h>
#include <identity/LevelOneLogin.h>
#include <identity/UserProfileJsonParser.h>
#include <identity/WexelLoginRequiredException.h>
#include <lang/Strings.h>

namespace qvs {

namespace {
constexpr const char* TAG = "Identity";
constexpr const char* FILE_NAME = "identity/IdentityLevel2";
}  // namespace

IdentityLevel2::IdentityLevel2(std::shared_ptr<IdentityBase> level1) : level1_(std::move(level1)) {
    const std::string text = CloudRegistry().getValue(profileKey());
    if (!text.empty()) profile_ = UserProfileJsonParser().parse(text);
}

IdentityLevel2::~IdentityLevel2() = default;

std::string IdentityLevel2::profileKey() {
    // profileMutex_ is not recursive, so this must not be called with it held. The default storage
    // key gives "CloudUserProfile_default".
    std::lock_guard<std::mutex> g(profileMutex_);
    return PROFILE_KEY_PREFIX + storageKey_;
}

std::vector<std::string> IdentityLevel2::getHeaders() {
    return {"X-Access-Token: " + getAccessToken(), "Wexel-Sgs: " + getSegment()};
}

std::string IdentityLevel2::getAccountId() { return getUserProfile().getAccountId(); }
std::string IdentityLevel2::getPublicAccountId() { return getUserProfile().getPublicAccountId(); }
std::string IdentityLevel2::getAccessToken() { return getCurrentAccessToken(); }
const IdentitySessionParameters& IdentityLevel2::getServerUrl() const { return level1_->getServerUrl(); }

IdentitySessionBase::MissingTokenRule IdentityLevel2::whenAccessTokenMissing(bool synchronous) {
    return synchronous ? NO_ACCESS_TOKEN : LOGIN_FIRST;
}

void IdentityLevel2::login() {
    // Held for the whole login, so other threads that need the tokens wait, and runIfStateFree()
    // returns false to them.
    std::lock_guard<std::recursive_mutex> guard(stateLock());
    // The base setter is named explicitly: the override would write the token just read back to
    // the registry.
    IdentityBase::setTokens(Tokens(CloudRegistry().getValue(getRefreshTokenKey()), ""));
    // Gives the device a usable token before anything else, even when no account token is stored.
    // It stands outside the try block, so a 403 from the device login is not taken for a refused
    // account token.
    level1_->getAccessToken(false);
    // Whether a token is held, never the token itself.
    qvs::log(TAG, FILE_NAME, "login", __LINE__, "RefreshToken %s:%s\n", getRefreshTokenKey().c_str(),
             getRefreshToken().empty() ? "absent" : "present");
    if (getRefreshToken().empty()) {
        onLoginRequired();
        return;
    }
    try {
        const Tokens tokens = refreshTokens(getRefreshToken());
        // The new token is passed by hand because it is not stored yet. Storing comes last, so if
        // the fetch fails with a code other than 403, the registry keeps the earlier refresh
        // token.
        if (!tokens.getAccessToken().empty()) fetchUserProfile(tokens.getAccessToken());
        setTokens(tokens);
    } catch (const Exception& e) {
        // A 403 from the refresh or from the profile fetch drops the stored refresh token and asks
        // for a new login. Other failures, such as a 500 or the parser's -1, pass to the caller
        // and leave the stored token for a later attempt.
        if (e.getCode() != 403) throw;
        CloudRegistry().setValue(getRefreshTokenKey(), "");
        onLoginRequired();
    }
}

void IdentityLevel2::logout() {
    // Waits for the state lock, so a login running on another thread finishes first and the tokens
    // it stored are then cleared.
    IdentityBase::logout();
    if (level1_) level1_->logout();
    CloudRegistry().setValue(getRefreshTokenKey(), "");
    clearUserProfile();
}

std::string IdentityLevel2::getAccessToken(bool fallbackToLevel1) {
    try {
        return IdentityBase::getAccessToken(fallbackToLevel1);
    } catch (const WexelLoginRequiredException&) {
        if (!fallbackToLevel1) throw;
        return level1_->getAccessToken(false);
    }
}

void IdentityLevel2::setTokens(const Tokens& tokens) {
    // Covers both writes, so two threads storing tokens cannot leave memory with one refresh token
    // and the registry with the other.
    std::lock_guard<std::recursive_mutex> guard(stateLock());
    IdentityBase::setTokens(tokens);
    CloudRegistry().setValue(getRefreshTokenKey(), getRefreshToken());
}

UserProfile IdentityLevel2::getUserProfile() {
    std::lock_guard<std::mutex> g(profileMutex_);
    // A plain copy drops the avatar paths; the cached profile's own are handed out too.
    UserProfile copy(profile_);
    for (const auto& path : profile_.getAvatarPaths()) copy.setAvatarPath(path.first, path.second);
    return copy;
}

void IdentityLevel2::replaceProfile(UserProfile profile) {
    std::lock_guard<std::mutex> g(profileMutex_);
    // After the swap the parameter holds the old profile, which is destroyed after the lock is
    // released.
    profile_.swap(profile);
}

void IdentityLevel2::recordAvatarPath(int32_t dimension, const std::string& path) {
    std::lock_guard<std::mutex> g(profileMutex_);
    profile_.setAvatarPath(dimension, path);
}

void IdentityLevel2::setStorageKey(const std::string& key) {
    std::lock_guard<std::mutex> g(profileMutex_);
    storageKey_ = key;
}

std::string IdentityLevel2::getStorageKey() {
    std::lock_guard<std::mutex> g(profileMutex_);
    return storageKey_;
}

std::string IdentityLevel2::getCachedUserProfile() { return CloudRegistry().getValue(profileKey()); }

IdentityLevel1* IdentityLevel2::getLevel1Identity() { return dynamic_cast<IdentityLevel1*>(level1_.get()); }

Tokens IdentityLevel2::refreshTokens(const std::string& refreshToken) {
    // isLoggedIn() tests for presence only; an expired device token is renewed by
    // getRefreshToken(true) below.
    if (!level1_->isLoggedIn()) level1_->login();
    ServiceRequest request = createIdentityServiceRequest("refresh");
    FormData form;
    form.add("level1RefreshToken", level1_->getRefreshToken(true));
    form.add("refreshToken", refreshToken);
    request.setBody(FormDataBody(form));
    // Sent in the device's session, so the headers carry the device's access token; the account's
    // refresh token travels in the form.
    const net::HttpResponse response = HttpCloudClient().post(*level1_, request, false);
    return parseAccessResponse(response.body);
}

void IdentityLevel2::fetchUserProfile(const std::string& accessToken) {
    ServiceRequest serviceRequest = createIdentityServiceRequest("profile/own");
    serviceRequest.addHeader("X-Access-Token: " + accessToken);
    const Request request = serviceRequest.createRequest(*this);
    // Uses the plain client: during a login this identity holds no access token yet, and
    // HttpCloudClient would refuse to send for it.
    const net::HttpResponse response = HttpClient::getInstance().send(request, HttpClient::GET, nullptr, nullptr);
    if (response.statusCode != 200) throw Exception("Failed to fetch user profile", response.statusCode);
    // Parsed before anything is stored: a body the parser refuses changes nothing.
    UserProfile profile = UserProfileJsonParser().parse(response.body);
    CloudRegistry().setValue(profileKey(), response.body);
    replaceProfile(std::move(profile));
    fetchAvatarAssets();
}

// Passes false, so a WexelLoginRequiredException reaches the caller instead of the device's token
// being used for the account's profile.
void IdentityLevel2::refreshUserProfile() { fetchUserProfile(getAccessToken(false)); }

void IdentityLevel2::updateUserProfile(const UserProfile& newProfile) {
    FormData form;
    form.add("model", UserProfileJsonParser().toJson(newProfile).toString(false));
    ServiceRequest request = createIdentityServiceRequest("profile/own");
    request.setBody(FormDataBody(form));
    // Throws when no access token is held, since whenAccessTokenMissing(true) answers
    // NO_ACCESS_TOKEN; a 401 still leads to one login and a second send.
    const net::HttpResponse response = HttpCloudClient().post(*this, request, false);
    fetchAvatarAssets();
    replaceProfile(UserProfileJsonParser().parse(response.body));
}

void IdentityLevel2::clearUserProfile() {
    replaceProfile(UserProfile());
    CloudRegistry().setValue(profileKey(), "");
}

ServiceRequest IdentityLevel2::createIdentityServiceRequest(const std::string& path) {
    ServiceRequest request("identity", "2.0", path, false);
    // Lowered for the comparison only; the path is sent as given. "Profile/Own" gets version 3.0,
    // "external/auth" stays at 2.0.
    const std::string lower = lang::toLower(path);
    if (lower == "tdid/login" || lower == "guest/upgrade" || lower == "profile/own" || lower == "refresh")
        request.setVersion("3.0");
    return request;
}

}  // namespace qvs
