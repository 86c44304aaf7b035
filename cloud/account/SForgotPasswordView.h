// The password reset request screen: one email field with its error button and
// popup, the send and back buttons. Main thread only.
#pragma once

#include <account/AccountScreen.h>
#include <account/ImageView.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SForgotPasswordView : public AccountScreen {
public:
    static lang::Ptr<SForgotPasswordView> forgotPasswordView();

    lang::Ptr<Button> backButton, sendRequestButton;
    lang::Ptr<TextField> emailTextField;
    lang::Ptr<Button> emailErrorButton;
    lang::Ptr<ImageView> emailTextFieldLeft, emailTextFieldRight;
    lang::Ptr<Label> mainLabel, enterEmailAddressLabel;
    lang::Ptr<Button> emailRightPadding;
    lang::Ptr<SErrorPopup> emailErrorPopup;

    void setEmailErrorText(const std::string& text);
    void setEmailErrorVisible(bool visible) { emailErrorPopup->setHidden(!visible); }
    void toggleEmailErrorLabel() { toggle(*emailErrorPopup); }

    // Closes the keyboard, hides the popup and toggles it when the touch falls on
    // the shown error button.
    void tapAt(float x, float y) override;

private:
    SForgotPasswordView();
};

}  // namespace account
}  // namespace qvs
