/*
 * Caches the JSON text of the session's variables behind a dirty flag and gives the defaults for a
 * session that cannot log in again and whose state no login ever holds.
 */
#include <core/IdentitySessionBase.h>

#include <core/Utils.h>

#include <mutex>

namespace qvs {

struct IdentitySessionBase::Variables {
    std::recursive_mutex lock;  // guards the three below
    std::string json;
    std::map<std::string, Variant> values;
    // Starts true so that the first getVariablesJson builds the text even for an empty map; until
    // then json is "".
    bool dirty = true;
};

IdentitySessionBase::IdentitySessionBase() : variables_(new Variables) {}
IdentitySessionBase::~IdentitySessionBase() = default;

std::string IdentitySessionBase::getVariablesJson() {
    std::lock_guard<std::recursive_mutex> guard(variables_->lock);
    if (variables_->dirty) {
        variables_->json = Utils::variantMapToJson(variables_->values).toString(false);
        variables_->dirty = false;
    }
    // Copied while the guard is still held, so a later rebuild cannot change the caller's text.
    return variables_->json;
}

bool IdentitySessionBase::loginAfterRefusal(bool) { return false; }

IdentitySessionBase::MissingTokenRule IdentitySessionBase::whenAccessTokenMissing(bool) { return LOGIN_FIRST; }

std::string IdentitySessionBase::peekAccessToken() { return getAccessToken(); }

bool IdentitySessionBase::runIfStateFree(const std::function<void()>& f) {
    f();
    return true;
}

}  // namespace qvs
