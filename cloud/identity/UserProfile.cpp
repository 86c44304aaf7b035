/*
 * Keeps a profile's values in one heap object that each profile owns alone. The full constructors
 * fill it and then add the external network to the social list if it is missing there. Copies go
 * through copyWithoutPaths and so start without avatar paths, while moves and swap exchange the
 * whole object, paths included. No operation leaves a profile without its object, which is why the
 * getters dereference it unchecked.
 */
#include <identity/UserProfile.h>

#include <algorithm>

namespace qvs {

struct UserProfile::Impl {
    std::string accountId;
    std::string publicAccountId;
    StringMap personal;
    StringMap facebook;  // kept and copied, never handed out
    std::map<int32_t, std::string> avatarPaths;
    std::vector<ImageAsset> imageAssets;
    User externalNetwork;
    std::vector<User> socialNetworks;

    // Everything but the avatar paths.
    Impl copyWithoutPaths() const {
        // Fields are copied one by one to leave avatarPaths out; a field added to Impl must be
        // added here too, or copies silently lose it.
        Impl c;
        c.accountId = accountId;
        c.publicAccountId = publicAccountId;
        c.personal = personal;
        c.facebook = facebook;
        c.imageAssets = imageAssets;
        c.externalNetwork = externalNetwork;
        c.socialNetworks = socialNetworks;
        return c;
    }
};

UserProfile::UserProfile() : impl_(new Impl) {}

UserProfile::UserProfile(const std::string& accountId, const std::string& publicAccountId, const StringMap& personal,
                         const StringMap& facebook, const std::vector<User>& socialNetworks,
                         const std::vector<ImageAsset>& imageAssets, const User& externalNetwork)
    : impl_(new Impl) {
    impl_->accountId = accountId;
    impl_->publicAccountId = publicAccountId;
    impl_->personal = personal;
    impl_->facebook = facebook;
    impl_->socialNetworks = socialNetworks;
    impl_->imageAssets = imageAssets;
    impl_->externalNetwork = externalNetwork;
    // Runs last because it compares the external network with the finished social list.
    appendExternalNetwork();
}

void UserProfile::appendExternalNetwork() {
    const User& external = impl_->externalNetwork;
    // Without both a network and an id there is nothing to identify the user by, so the list stays
    // as it is.
    if (external.network == User::NONE || external.id.empty()) return;
    std::vector<User>& list = impl_->socialNetworks;
    // Network and id alone decide: a listed facebook user "42" blocks a second entry even if its
    // name or avatar differs.
    const bool listed = std::any_of(list.begin(), list.end(), [&](const User& u) {
        return u.network == external.network && u.id == external.id;
    });
    if (!listed) list.push_back(external);
}

UserProfile::UserProfile(std::string&& accountId, std::string&& publicAccountId, StringMap&& personal,
                         StringMap&& facebook, std::vector<User>&& socialNetworks,
                         std::vector<ImageAsset>&& imageAssets, User&& externalNetwork)
    : impl_(new Impl) {
    impl_->accountId = std::move(accountId);
    impl_->publicAccountId = std::move(publicAccountId);
    impl_->personal = std::move(personal);
    impl_->facebook = std::move(facebook);
    impl_->socialNetworks = std::move(socialNetworks);
    impl_->imageAssets = std::move(imageAssets);
    impl_->externalNetwork = std::move(externalNetwork);
    // Works on the members, since the parameters have been moved from by now.
    appendExternalNetwork();
}

UserProfile::UserProfile(const UserProfile& other) : impl_(new Impl(other.impl_->copyWithoutPaths())) {}

UserProfile& UserProfile::operator=(const UserProfile& other) {
    // More than a shortcut: assigning a profile to itself through the copy would drop its avatar
    // paths.
    if (this != &other) {
        // The copy is made before anything changes, so a failed allocation leaves this profile
        // intact. The old values, avatar paths included, go away with the temporary.
        UserProfile copy(other);
        swap(copy);
    }
    return *this;
}

// The fresh Impl ends up in the moved-from profile, which stays usable as an empty one.
UserProfile::UserProfile(UserProfile&& other) noexcept : impl_(new Impl) { swap(other); }

UserProfile& UserProfile::operator=(UserProfile&& other) noexcept {
    // The source receives this profile's former values instead of becoming empty.
    swap(other);
    return *this;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
UserProfile::~UserProfile() = default;

// The reference points into the Impl, so after a swap or move it refers to data that the other
// profile owns.
const std::string& UserProfile::getAccountId() const { return impl_->accountId; }
const std::string& UserProfile::getPublicAccountId() const { return impl_->publicAccountId; }
const UserProfile::StringMap& UserProfile::getPersonal() const { return impl_->personal; }

std::string UserProfile::getPersonalInfo(const std::string& key) const {
    const auto it = impl_->personal.find(key);
    return it == impl_->personal.end() ? std::string() : it->second;
}

std::vector<UserProfile::ImageAsset> UserProfile::getImageAssets() const { return impl_->imageAssets; }
User UserProfile::getExternalNetwork() const { return impl_->externalNetwork; }
std::vector<User> UserProfile::getSocialNetworks() const { return impl_->socialNetworks; }
std::map<int32_t, std::string> UserProfile::getAvatarPaths() const { return impl_->avatarPaths; }

// One path per dimension: a second call with the same dimension replaces the first path.
void UserProfile::setAvatarPath(int32_t dimension, const std::string& path) { impl_->avatarPaths[dimension] = path; }

void UserProfile::swap(UserProfile& other) noexcept { impl_.swap(other.impl_); }

}  // namespace qvs
