// The sign-in screen: email and password fields with their boxes and error
// buttons, two error popups, the sign-in, close and question buttons and the
// forgot-password label. Main thread only.
#pragma once

#include <account/AccountScreen.h>
#include <account/ImageView.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SSignInView : public AccountScreen {
public:
    // A fresh screen from the bundle's "SSignInView.json".
    static lang::Ptr<SSignInView> signInView();

    lang::Ptr<Button> closeButton, questionButton, signInButton;
    lang::Ptr<Label> forgotPasswordLabel;
    lang::Ptr<TextField> emailTextField, passwordTextField;
    lang::Ptr<ImageView> emailTextFieldleftbox, emailTextFieldrightbox, passwordTextFieldleftbox,
        passwordTextFieldrightbox;
    lang::Ptr<Button> emailErrorButton, emailRightPadding, passwordRightPadding, passwordErrorButton;
    lang::Ptr<SErrorPopup> emailErrorPopup, passwordErrorPopup;

    void setEmailErrorText(const std::string& text);
    void setPasswordErrorText(const std::string& text);
    void setEmailErrorVisible(bool visible) { emailErrorPopup->setHidden(!visible); }
    void setPasswordErrorVisible(bool visible) { passwordErrorPopup->setHidden(!visible); }
    void toggleEmailErrorPopup() { toggle(*emailErrorPopup); }
    void togglePasswordErrorPopup() { toggle(*passwordErrorPopup); }

    // Closes both keyboards, hides both popups, and toggles the popup of the
    // shown error button under the touch.
    void tapAt(float x, float y) override;

private:
    SSignInView();
};

}  // namespace account
}  // namespace qvs
