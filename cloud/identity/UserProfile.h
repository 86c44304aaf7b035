// The account profile as the identity server describes it: ids, personal values,
// avatar images and the linked social networks, plus the local paths of the
// avatar copies. A value type; one thread at a time (the identity guards its own).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <identity/User.h>

namespace qvs {

class UserProfile {
public:
    // Keys of the personal map.
    static constexpr const char* FIRST_NAME = "firstName";
    static constexpr const char* LAST_NAME = "lastName";
    static constexpr const char* BIRTHDAY = "birthday";
    static constexpr const char* NICK_NAME = "nickName";
    // The bundled default avatar.
    static constexpr const char* DEFAULT_AVATAR_FOLDER = "zarventdata/common/avatar/";
    static constexpr const char* DEFAULT_AVATAR_FILE = "default_avatar.png";

    struct ImageAsset {
        std::string avatarId;
        std::string url;
        std::string hash;    // as the server gives it
        int64_t size = 0;    // bytes
        int32_t dimension = 0;  // edge length; the key of the local copy's path
    };

    using StringMap = std::map<std::string, std::string>;

    UserProfile();
    // Appends externalNetwork to socialNetworks when it names a network and an id
    // that the list lacks.
    UserProfile(const std::string& accountId, const std::string& publicAccountId, const StringMap& personal,
                const StringMap& facebook, const std::vector<User>& socialNetworks,
                const std::vector<ImageAsset>& imageAssets, const User& externalNetwork);
    // The same, taking the values over.
    UserProfile(std::string&& accountId, std::string&& publicAccountId, StringMap&& personal, StringMap&& facebook,
                std::vector<User>&& socialNetworks, std::vector<ImageAsset>&& imageAssets, User&& externalNetwork);
    // A copy has no avatar paths: they describe files of the profile they were set on.
    UserProfile(const UserProfile& other);
    UserProfile& operator=(const UserProfile& other);
    UserProfile(UserProfile&& other) noexcept;
    UserProfile& operator=(UserProfile&& other) noexcept;
    ~UserProfile();

    const std::string& getAccountId() const;
    const std::string& getPublicAccountId() const;
    const StringMap& getPersonal() const;
    // "" when absent.
    std::string getPersonalInfo(const std::string& key) const;
    std::vector<ImageAsset> getImageAssets() const;
    User getExternalNetwork() const;
    std::vector<User> getSocialNetworks() const;
    // Local avatar copies by dimension.
    std::map<int32_t, std::string> getAvatarPaths() const;
    void setAvatarPath(int32_t dimension, const std::string& path);

    void swap(UserProfile& other) noexcept;

private:
    // The invariant of the full constructors.
    void appendExternalNetwork();

    struct Impl;
    std::unique_ptr<Impl> impl_;  // never null
};

}  // namespace qvs
