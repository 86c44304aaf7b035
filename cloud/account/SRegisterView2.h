// Registration page 2: email, password and gender, with error buttons, a password
// tooltip and three popups. Main thread only.
#pragma once

#include <account/AccountScreen.h>
#include <account/ImageView.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SRegisterView2 : public AccountScreen {
public:
    static lang::Ptr<SRegisterView2> registerView2();

    lang::Ptr<TextField> emailTextField, passwordTextField;
    lang::Ptr<Button> backButton, closeButton, registerButton, gender_male_button, gender_female_button,
        emailErrorButton, passwordErrorButton, passwordTooltipButton;
    lang::Ptr<Label> RegisterViewlabel, screenNumberlabel, genderLabel, maleGenderLabel, femaleGenderLabel;
    lang::Ptr<Button> emailRightPadding, passwordRightPadding;
    lang::Ptr<ImageView> emailTextFieldLeft, emailTextFieldRight, passwordTextFieldLeft, passwordTextFieldRight;
    lang::Ptr<SErrorPopup> emailErrorPopup, passwordErrorPopup, passwordTooltipPopup;

    void setEmailErrorText(const std::string& text);
    void setPasswordErrorText(const std::string& text);
    void setEmailErrorVisible(bool visible) { emailErrorPopup->setHidden(!visible); }
    // Showing the password error hides the tooltip.
    void setPasswordErrorVisible(bool visible);
    void toggleEmailErrorPopup() { toggle(*emailErrorPopup); }
    void togglePasswordErrorPopup() { toggle(*passwordErrorPopup); }
    void togglePasswordTooltipPopup() { toggle(*passwordTooltipPopup); }

    // Hides the popups, toggles the one whose shown button is under the touch, and
    // closes the keyboard of the first field that is editing.
    void tapAt(float x, float y) override;

private:
    SRegisterView2();
};

}  // namespace account
}  // namespace qvs
