// What the account screens' controller tells the account logic: button presses
// and the player's requests. Implemented by the account logic, called on the
// main thread. The controller never deletes its listener.
#pragma once

#include <string>

namespace qvs {
namespace account {

class ZarventViewEventListener {
public:
    // Button codes of onViewAction.
    enum {
        ACTION_TOP_LEFT = 0,
        ACTION_TOP_RIGHT = 1,
        ACTION_BOTTOM_RIGHT = 2,
        ACTION_REGISTER = 3,
        ACTION_FORGOT_PASSWORD = 6
    };

    virtual void onViewAction(int code) = 0;
    virtual void onSignIn(const std::string& email, const std::string& password) = 0;
    // Page 1 done: email, password and gender empty; page 2 done: gender "male" or "female".
    virtual void onRegister(const std::string& email, const std::string& password, int day, int month, int year,
                            const std::string& gender) = 0;
    virtual void onRequestNewPassword(const std::string& email) = 0;
    virtual void onValidatePassword(const std::string& password) = 0;
    virtual void onValidateEmail(const std::string& email) = 0;

protected:
    ~ZarventViewEventListener() = default;
};

}  // namespace account
}  // namespace qvs
