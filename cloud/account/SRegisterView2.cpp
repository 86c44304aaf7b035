/*
 * Sets up the e-mail, password and gender page and coordinates its three message popups. The
 * constructor binds the controls, sets their texts, gives the popups their starting messages and
 * lays out the boxes before wiring the fields and buttons. Later messages replace the starting
 * ones through the two setters. Popups are toggled either by a button's action or by tapAt, which
 * first closes all three. The password error and the password tooltip are kept apart when the
 * error is shown through its setter.
 */
#include <account/SRegisterView2.h>

#include <account/AccountTexts.h>
#include <account/SHVBox.h>
#include <account/detail/Fields.h>

namespace qvs {
namespace account {

lang::Ptr<SRegisterView2> SRegisterView2::registerView2() { return lang::Ptr<SRegisterView2>(new SRegisterView2()); }

SRegisterView2::SRegisterView2() : AccountScreen("SRegisterView2") {
    emailTextField = control<TextField>("emailTextField", "textField");
    passwordTextField = control<TextField>("passwordTextField", "textField");
    backButton = control<Button>("backButton", "button");
    closeButton = control<Button>("closeButton", "button");
    registerButton = control<Button>("registerButton", "button");
    gender_male_button = control<Button>("gender_male_button", "button");
    gender_female_button = control<Button>("gender_female_button", "button");
    emailErrorButton = control<Button>("emailErrorButton", "button");
    passwordErrorButton = control<Button>("passwordErrorButton", "button");
    passwordTooltipButton = control<Button>("passwordTooltipButton", "button");
    RegisterViewlabel = control<Label>("RegisterViewlabel", "label");
    screenNumberlabel = control<Label>("screenNumberlabel", "label");
    genderLabel = control<Label>("genderLabel", "label");
    maleGenderLabel = control<Label>("maleGenderLabel", "label");
    femaleGenderLabel = control<Label>("femaleGenderLabel", "label");
    emailRightPadding = control<Button>("emailRightPadding", "button");
    passwordRightPadding = control<Button>("passwordRightPadding", "button");
    emailTextFieldLeft = control<ImageView>("emailTextFieldLeft", "imageView");
    emailTextFieldRight = control<ImageView>("emailTextFieldRight", "imageView");
    passwordTextFieldLeft = control<ImageView>("passwordTextFieldLeft", "imageView");
    passwordTextFieldRight = control<ImageView>("passwordTextFieldRight", "imageView");
    // Each popup belongs to one button: the e-mail error, the password tooltip and the password
    // error. They are created before any text is set, because setPopupText takes the popup by
    // reference.
    emailErrorPopup = addPopup();
    passwordTooltipPopup = addPopup();
    passwordErrorPopup = addPopup();

    registerButton->setTitle(AccountTexts::text("wexel_id_sign_up"));
    emailTextField->setPlaceholder(AccountTexts::text("wexel_id_email"));
    passwordTextField->setPlaceholder(AccountTexts::text("wexel_id_password"));
    genderLabel->setText(AccountTexts::text("wexel_id_gender"));
    maleGenderLabel->setText(AccountTexts::text("wexel_id_male"));
    femaleGenderLabel->setText(AccountTexts::text("wexel_id_female"));
    RegisterViewlabel->setText(AccountTexts::text("wexel_id_sign_up_title"));
    awakeFromLayout({"RegisterViewlabel", "registerButton"}, {"emailTextField", "passwordTextField"});

    // Both errors start with the message for a missing value, so a popup opened before any other
    // message was set still has something to say. The tooltip text is set only here.
    setEmailErrorText(AccountTexts::text("wexel_id_validate_email_required"));
    setPopupText(*passwordTooltipPopup, *passwordTooltipButton, AccountTexts::text("wexel_id_password_help_text"));
    setPasswordErrorText(AccountTexts::text("wexel_id_validate_password_required"));

    // The layout measures the labels' texts, so it has to come after the setText calls above. The
    // cast gives null when the label's parent is not such a box, and the step is then skipped.
    if (SHVBox* title = dynamic_cast<SHVBox*>(RegisterViewlabel->parent())) {
        title->setSpacing(4);
        title->layoutSubviews();
    }
    if (SHVBox* gender = dynamic_cast<SHVBox*>(maleGenderLabel->parent())) {
        // The spacing is set before the layout because layoutSubviews uses it both to decide
        // between one row and two and to place neighbours.
        gender->setSpacing(8);
        gender->layoutSubviews();
    }
    // The padding buttons are passed as shared pointers, while the fields are passed by reference
    // and must exist by now.
    detail::wireEmailAndPassword(*emailTextField, *passwordTextField, emailRightPadding, passwordRightPadding);
    // The screen owns its buttons, so the buttons' actions never outlive it.
    emailErrorButton->setAction([this] { toggleEmailErrorPopup(); });
    passwordErrorButton->setAction([this] { togglePasswordErrorPopup(); });
    passwordTooltipButton->setAction([this] { togglePasswordTooltipPopup(); });
}

void SRegisterView2::setEmailErrorText(const std::string& text) {
    setPopupText(*emailErrorPopup, *emailErrorButton, text);
}

// Changes the message only; setPasswordErrorVisible controls whether it is seen.
void SRegisterView2::setPasswordErrorText(const std::string& text) {
    setPopupText(*passwordErrorPopup, *passwordErrorButton, text);
}

// Showing the error closes the tooltip, so the two password popups do not appear together. Hiding
// the error leaves the tooltip as it is.
void SRegisterView2::setPasswordErrorVisible(bool visible) {
    passwordErrorPopup->setHidden(!visible);
    if (visible) passwordTooltipPopup->setHidden(true);
}

void SRegisterView2::tapAt(float x, float y) {
    // All three are closed before the hit tests, so a tap on one button also dismisses the
    // messages of the others. The toggles below thus start from hidden popups.
    emailErrorPopup->setHidden(true);
    passwordErrorPopup->setHidden(true);
    passwordTooltipPopup->setHidden(true);
    if (hits(*passwordTooltipButton, x, y)) togglePasswordTooltipPopup();
    if (hits(*emailErrorButton, x, y)) toggleEmailErrorPopup();
    if (hits(*passwordErrorButton, x, y)) togglePasswordErrorPopup();
    // Stops at the first field that reports giving up the keyboard; the password field is asked
    // only when the e-mail field did not.
    for (TextField* field : {emailTextField.get(), passwordTextField.get()}) {
        if (field->resignFirstResponder()) break;
    }
}

}  // namespace account
}  // namespace qvs
