// The root of the identity tree: what every cloud request of a session needs
// (its header lines, access token, server and application) and the session's
// variables in JSON form.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <core/IdentitySessionParameters.h>
#include <core/Variant.h>

namespace qvs {

class IdentitySessionBase {
public:
    IdentitySessionBase();
    virtual ~IdentitySessionBase();
    IdentitySessionBase(const IdentitySessionBase&) = delete;
    IdentitySessionBase& operator=(const IdentitySessionBase&) = delete;

    // Whole "Name: value" lines that every request of this session carries.
    virtual std::vector<std::string> getHeaders() = 0;
    virtual std::string getAccountId() = 0;
    virtual std::string getPublicAccountId() = 0;
    virtual std::string getAccessToken() = 0;
    virtual const IdentitySessionParameters& getServerUrl() const = 0;

    // After the server refused this session's token (or the token was empty
    // when sent): obtains a fresh one for one re-send and answers true, or
    // answers false when this kind of session cannot log in again. Runs on the
    // service's worker thread; a failed login throws qvs::Exception.
    virtual bool loginAfterRefusal(bool tokenWasEmpty);

    // What a client does with a request of this session while it holds no
    // access token: LOGIN_FIRST logs in (loginAfterRefusal) and then sends;
    // NO_TOKENS and NO_ACCESS_TOKEN refuse the request before anything is
    // sent ("access and refresh tokens are empty", "access token is empty").
    // synchronous tells the blocking client (true) from the asynchronous one.
    enum MissingTokenRule { LOGIN_FIRST, NO_TOKENS, NO_ACCESS_TOKEN };
    virtual MissingTokenRule whenAccessTokenMissing(bool synchronous);
    // The access token the asynchronous client checks before sending; unlike
    // getAccessToken it never logs in. By default getAccessToken.
    virtual std::string peekAccessToken();

    // Runs f and answers true when this session's state can be read without
    // waiting (no login of another thread holds it), holding it for f; answers
    // false without running f otherwise. By default it always runs f.
    virtual bool runIfStateFree(const std::function<void()>& f);

    // The compact JSON text of the variables map ("{}" while it is empty). Any thread.
    std::string getVariablesJson();

private:
    struct Variables;
    std::unique_ptr<Variables> variables_;
};

}  // namespace qvs
