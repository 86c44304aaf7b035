// The player's account over the device identity: the account's refresh token in
// the registry, the cached profile (memory and registry), the profile's fetch and
// update at the identity server, the avatar images it names, and the factory of
// the identity server's requests. The profile operations block their thread for
// their HTTP requests (a worker, never the frame).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <core/ServiceRequest.h>
#include <identity/IdentityBase.h>
#include <identity/IdentityLevel1.h>
#include <identity/UserProfile.h>

namespace qvs {

class IdentityLevel2 : public IdentityBase {
public:
    static constexpr const char* PROFILE_KEY_PREFIX = "CloudUserProfile_";
    static constexpr const char* AVATAR_KEY_PREFIX = "avatarAsset#";
    static constexpr const char* AVATAR_FOLDER = "avatarAssets/";

    // Loads the profile cached under "CloudUserProfile_default"; a stored text the
    // parser refuses throws out of here.
    explicit IdentityLevel2(std::shared_ptr<IdentityBase> level1);
    ~IdentityLevel2() override;

    std::vector<std::string> getHeaders() override;
    std::string getAccountId() override;
    std::string getPublicAccountId() override;
    std::string getAccessToken() override;
    const IdentitySessionParameters& getServerUrl() const override;
    void login() override;
    void logout() override;
    // On qvs::WexelLoginRequiredException with fallbackToLevel1: the device's token.
    std::string getAccessToken(bool fallbackToLevel1) override;
    // Also stores the refresh token held afterwards under getRefreshTokenKey().
    void setTokens(const Tokens& tokens) override;
    // The blocking client refuses to send without an access token.
    MissingTokenRule whenAccessTokenMissing(bool synchronous) override;

    // A copy taken under the profile lock: workers replace the profile at any time.
    // (avatar paths included).
    virtual UserProfile getUserProfile();
    virtual void updateUserProfile(const UserProfile& profile);
    virtual void refreshUserProfile();
    virtual void setStorageKey(const std::string& key);
    virtual std::string getStorageKey();
    virtual std::string getRefreshTokenKey() = 0;
    // The registry's profile text ("" when absent).
    virtual std::string getCachedUserProfile();
    // Null when the held identity is of another kind.
    virtual IdentityLevel1* getLevel1Identity();
    virtual void onLoginRequired() = 0;
    virtual void fetchUserProfile(const std::string& accessToken);
    virtual void fetchAvatarAssets();
    virtual void clearUserProfile();
    virtual Tokens refreshTokens(const std::string& refreshToken);

    // Service "identity", not application-scoped; "3.0" for the paths "tdid/login",
    // "guest/upgrade", "profile/own" and "refresh" (any letter case), else "2.0".
    static ServiceRequest createIdentityServiceRequest(const std::string& path);

protected:
    std::shared_ptr<IdentityBase> level1() const { return level1_; }
    // Replaces the cached profile by swapping it in under the profile lock.
    void replaceProfile(UserProfile profile);
    std::string profileKey();

private:
    void recordAvatarPath(int32_t dimension, const std::string& path);

    const std::shared_ptr<IdentityBase> level1_;
    std::mutex profileMutex_;  // guards storageKey_ and profile_
    std::string storageKey_ = "default";
    UserProfile profile_;
};

}  // namespace qvs
