/*
 * Turns profile JSON into a UserProfile and turns its personal values back into an update body.
 * Both parse forms share one Reader: the text form owns its freshly parsed tree and moves strings
 * out of it, while the JSON form copies and leaves the caller's value untouched. Because moving
 * empties the source, read visits the parts in a fixed order, with image assets before personal
 * members and social networks before the external network that borrows from them. Absent or
 * wrongly typed parts are mostly left empty instead of failing the whole profile.
 */
#include <identity/UserProfileJsonParser.h>

#include <core/Exception.h>

namespace qvs {

namespace {

using util::JSON;

// Reads a profile out of a JSON value. With Move the value belongs to the
// reader's caller alone (the text form's own parse) and its strings are moved
// out instead of copied.
template <bool Move>
struct Reader {
    static std::string take(const JSON& value) {
        // With Move a string can be taken only once; a later read of the same value finds a
        // moved-from string.
        if (Move) return std::move(const_cast<std::string&>(value.asString()));
        return value.asString();
    }

    static std::string memberText(const JSON& value) {
        if (value.type() == JSON::Type::String) return take(value);
        if (value.type() == JSON::Type::Bool) return value.asBool() ? "true" : "false";
        // Numbers, nulls, arrays and objects become "", yet addMembers still stores their key.
        return "";
    }

    static void addMembers(const JSON& json, const char* key, UserProfile::StringMap& into) {
        const JSON::Object* object = json.tryGetObject(key);
        if (!object) return;
        // The object's members come sorted: appending at the end is the usual case.
        for (const auto& member : *object) {
            // Moving a key out disturbs the source object, so it must not be searched by name
            // afterwards.
            std::string name = Move ? std::move(const_cast<std::string&>(member.first)) : member.first;
            // An existing key gets the new value, so a later call wins over an earlier one. The
            // end position is only a hint: a wrong one costs time, not correctness.
            into.insert_or_assign(into.end(), std::move(name), memberText(member.second));
        }
    }

    static std::string stringOf(const JSON& json, const char* key) {
        const JSON* v = json.tryGet(key);
        return v && v->type() == JSON::Type::String ? take(*v) : std::string();
    }

    // The pointer leads into json and is valid only as long as that value lives unchanged.
    static const JSON::Number* numberOf(const JSON& json, const char* key) {
        const JSON* v = json.tryGet(key);
        return v && v->type() == JSON::Type::Number ? &v->asNumber() : nullptr;
    }

    static std::vector<UserProfile::ImageAsset> readImageAssets(const JSON& personal, const std::string& avatarId) {
        std::vector<UserProfile::ImageAsset> assets;
        const JSON::Array* list = personal.tryGetArray("imageAssets");
        if (!list) return assets;
        assets.reserve(list->size());
        for (const JSON& element : *list) {
            // Added before the element is checked, so the result has one asset per element; one
            // that is no object gives an asset with just the avatarId.
            assets.emplace_back();
            UserProfile::ImageAsset& asset = assets.back();
            asset.avatarId = avatarId;
            if (element.type() != JSON::Type::Object) continue;
            const JSON* url = element.tryGet("url");
            const JSON* hash = element.tryGet("hash");
            // Taken as a pair or not at all: a url without a string hash leaves both empty.
            if (url && hash && url->type() == JSON::Type::String && hash->type() == JSON::Type::String) {
                asset.url = take(*url);
                asset.hash = take(*hash);
            }
            // Numbers outside the field's range wrap as the server's integer would.
            if (const JSON::Number* d = numberOf(element, "dimension"))
                asset.dimension = static_cast<int32_t>(d->intValue);
            if (const JSON::Number* n = numberOf(element, "size")) asset.size = n->intValue;
        }
        return assets;
    }

    static std::vector<User> readSocialNetworks(const JSON& json) {
        std::vector<User> users;
        const JSON::Array* list = json.tryGetArray("socialNetworks");
        if (!list) return users;
        users.reserve(list->size());
        for (const JSON& element : *list) {
            if (element.type() != JSON::Type::Object) continue;
            const JSON* provider = element.tryGet("provider");
            const JSON* id = element.tryGet("id");
            // Unlike an image asset, an entry without a usable provider and id is dropped
            // entirely.
            if (!provider || !id || provider->type() != JSON::Type::String || id->type() != JSON::Type::String)
                continue;
            users.emplace_back();
            User& user = users.back();
            // An unknown provider name does not drop the entry; it is kept with network NONE.
            user.network = User::socialNetworkFromString(provider->asString());
            user.id = take(*id);
            if (const JSON* attributes = element.tryGet("socialAttributes")) {
                if (attributes->type() == JSON::Type::Object) {
                    user.avatarUrl = stringOf(*attributes, "avatarUrl");
                    user.name = stringOf(*attributes, "name");
                }
            }
            // Uses user.id, not the JSON id, which may have been moved from above. Networks other
            // than facebook keep "".
            if (user.avatarUrl.empty()) user.avatarUrl = getDefaultAvatarUrl(user.network, user.id);
        }
        return users;
    }

    static User readExternalNetwork(const JSON& json, const std::vector<User>& socialNetworks) {
        User external;
        const JSON::Array* list = json.tryGetArray("externalNetworks");
        if (!list || list->empty()) return external;
        // Only the first entry counts; further external networks are ignored.
        const JSON& first = list->front();
        if (first.type() != JSON::Type::Object) return external;
        if (const std::string* provider = first.tryGetString("provider"))
            external.network = User::socialNetworkFromString(*provider);
        if (const std::string* id = first.tryGetString("id")) external.id = *id;
        // The external entry's own attributes are not read; avatar and name come from the social
        // network entry with the same network and id, or stay empty.
        for (const User& u : socialNetworks) {
            if (u.network == external.network && u.id == external.id) {
                external.avatarUrl = u.avatarUrl;
                external.name = u.name;
                break;
            }
        }
        return external;
    }

    static UserProfile read(const JSON& json) {
        // JSON that is valid but no object, such as an array, gives an empty profile, not an
        // exception.
        if (json.type() != JSON::Type::Object) return UserProfile();
        try {
            UserProfile::StringMap personal, facebook;
            std::vector<UserProfile::ImageAsset> assets;
            if (const JSON* p = json.tryGet("personal")) {
                // Read before the members are moved into the personal map.
                if (p->type() == JSON::Type::Object)
                    assets = readImageAssets(*p, p->tryGetString("avatarId") ? *p->tryGetString("avatarId") : "");
            }
            // "tdid" goes first so that "personal" overrides it: with nickName "A" in tdid and "B"
            // in personal, the profile has "B".
            addMembers(json, "tdid", personal);
            addMembers(json, "personal", personal);
            addMembers(json, "facebook", facebook);
            std::vector<User> social = readSocialNetworks(json);
            User external = readExternalNetwork(json, social);
            // The arguments are all temporaries or moved, which selects the constructor that takes
            // values over; it also appends the external user if the social list lacks it.
            return UserProfile(stringOf(json, "accountId"), stringOf(json, "publicAccountId"), std::move(personal),
                               std::move(facebook), std::move(social), std::move(assets), std::move(external));
        } catch (const JSON::JSONException&) {
            throw Exception("JSON parse error when parsing user profile", -1);
        }
    }
};

}  // namespace

UserProfile UserProfileJsonParser::parse(const std::string& text) {
    // Parsed outside read's try block, so a syntax error reaches the caller as the JSON library's
    // own exception.
    const JSON json = JSON::parse(text);
    return Reader<true>::read(json);
}

UserProfile UserProfileJsonParser::parse(const JSON& json) { return Reader<false>::read(json); }

JSON UserProfileJsonParser::toJson(const UserProfile& profile) {
    JSON out;
    // Created as an object up front, so a profile without personal values still yields
    // {"personal": {}}.
    JSON personal(JSON::Type::Object);
    for (const auto& entry : profile.getPersonal()) {
        if (entry.first == "email" || entry.first == "isConfirmed") continue;
        // Values are written as strings: a boolean true that was read as "true" goes out as the
        // text "true".
        personal[entry.first] = entry.second;
    }
    out["personal"] = personal;
    return out;
}

}  // namespace qvs
