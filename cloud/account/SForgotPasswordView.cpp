/*
 * Sets up the password reset form and decides what a tap on it does to the error popup. The
 * constructor binds the controls, fills in the texts and then wires the keyboard and the error
 * button. The popup's text is set through setEmailErrorText, while its visibility changes
 * separately, so setting a text does not by itself belong to showing it. Both the button's action
 * and tapAt reach the popup through the same toggle.
 */
#include <account/SForgotPasswordView.h>

#include <account/AccountTexts.h>
#include <core/Log.h>

namespace qvs {
namespace account {

lang::Ptr<SForgotPasswordView> SForgotPasswordView::forgotPasswordView() {
    return lang::Ptr<SForgotPasswordView>(new SForgotPasswordView());
}

SForgotPasswordView::SForgotPasswordView() : AccountScreen("SForgotPasswordView") {
    backButton = control<Button>("backButton", "button");
    sendRequestButton = control<Button>("sendRequestButton", "button");
    emailTextField = control<TextField>("emailTextField", "textField");
    emailErrorButton = control<Button>("emailErrorButton", "button");
    emailTextFieldLeft = control<ImageView>("emailTextFieldLeft", "imageView");
    emailTextFieldRight = control<ImageView>("emailTextFieldRight", "imageView");
    mainLabel = control<Label>("mainLabel", "label");
    enterEmailAddressLabel = control<Label>("enterEmailAddressLabel", "label");
    emailRightPadding = control<Button>("emailRightPadding", "button");
    // The popup is not looked up in the layout like the other controls; the screen adds it in
    // code.
    emailErrorPopup = addPopup();

    mainLabel->setText(AccountTexts::text("wexel_id_request_new_password"));
    enterEmailAddressLabel->setText(AccountTexts::text("wexel_id_forgot_password_message"));
    emailTextField->setPlaceholder(AccountTexts::text("wexel_id_email"));
    sendRequestButton->setTitle(AccountTexts::text("wexel_id_send_request"));
    awakeFromLayout({"mainLabel", "sendRequestButton"}, {"mainLabel", "enterEmailAddressLabel", "emailTextField"});

    emailTextField->setReturnKey(TextField::RETURN_DONE);
    // The Done key only closes the keyboard and sends no request. The callback works on the field
    // it is handed, so it captures nothing.
    emailTextField->onReturn([](TextField& field) { field.resignFirstResponder(); });
    emailTextField->setRightView(emailRightPadding, true);
    // The screen owns its buttons, so the button's action never outlives it.
    emailErrorButton->setAction([this] {
        qvs::log("Account", "account/SForgotPasswordView", "emailErrorButton", __LINE__, "emailErrorButton");
        toggleEmailErrorLabel();
    });
}

// The button is passed along with the text because the popup is placed relative to it.
void SForgotPasswordView::setEmailErrorText(const std::string& text) {
    setPopupText(*emailErrorPopup, *emailErrorButton, text);
}

void SForgotPasswordView::tapAt(float x, float y) {
    emailTextField->resignFirstResponder();
    qvs::log("Account", "account/SForgotPasswordView", "tapAt", __LINE__, "onTapForgotPassword");
    // Hiding comes before the hit test, so the toggle starts from a hidden popup whatever was
    // shown before the tap. A tap elsewhere on the screen just leaves it hidden.
    emailErrorPopup->setHidden(true);
    if (hits(*emailErrorButton, x, y)) toggleEmailErrorLabel();
}

}  // namespace account
}  // namespace qvs
