/*
 * Builds the sign-in screen and runs its two error popups. The constructor binds the controls by
 * name, adds the popups, sets the localised texts and calls awakeFromLayout; only then does it
 * size the forgot-password label and wire the fields and error buttons. The text setters hand a
 * popup and its button to setPopupText together. A tap that arrives through tapAt uses the same
 * toggle methods as the buttons' own actions.
 */
#include <account/SSignInView.h>

#include <account/AccountTexts.h>
#include <account/TextMeasurer.h>
#include <account/detail/Fields.h>

namespace qvs {
namespace account {

lang::Ptr<SSignInView> SSignInView::signInView() { return lang::Ptr<SSignInView>(new SSignInView()); }

SSignInView::SSignInView() : AccountScreen("SSignInView") {
    closeButton = control<Button>("closeButton", "button");
    questionButton = control<Button>("questionButton", "button");
    signInButton = control<Button>("signInButton", "button");
    forgotPasswordLabel = control<Label>("forgotPasswordLabel", "label");
    emailTextField = control<TextField>("emailTextField", "textField");
    passwordTextField = control<TextField>("passwordTextField", "textField");
    emailTextFieldleftbox = control<ImageView>("emailTextFieldleftbox", "imageView");
    emailTextFieldrightbox = control<ImageView>("emailTextFieldrightbox", "imageView");
    passwordTextFieldleftbox = control<ImageView>("passwordTextFieldleftbox", "imageView");
    passwordTextFieldrightbox = control<ImageView>("passwordTextFieldrightbox", "imageView");
    emailErrorButton = control<Button>("emailErrorButton", "button");
    emailRightPadding = control<Button>("emailRightPadding", "button");
    passwordRightPadding = control<Button>("passwordRightPadding", "button");
    passwordErrorButton = control<Button>("passwordErrorButton", "button");
    emailErrorPopup = addPopup();
    passwordErrorPopup = addPopup();

    emailTextField->setPlaceholder(AccountTexts::text("wexel_id_email"));
    passwordTextField->setPlaceholder(AccountTexts::text("wexel_id_password"));
    forgotPasswordLabel->setText(AccountTexts::text("wexel_id_forgot_password"));
    signInButton->setTitle(AccountTexts::text("wexel_id_sign_in"));
    awakeFromLayout({"signInButton"}, {});

    // The label becomes as wide as its text on one line, so its width follows the translation and
    // not the layout file; x, y and height stay. The text must be set before this point because it
    // is what gets measured.
    platform::Rect f = forgotPasswordLabel->frame();
    f.width = TextMeasurer::current().lineWidth(forgotPasswordLabel->text(), forgotPasswordLabel->font());
    forgotPasswordLabel->setFrame(f);
    detail::wireEmailAndPassword(*emailTextField, *passwordTextField, emailRightPadding, passwordRightPadding);
    // The screen owns its buttons, so the buttons' actions never outlive it.
    emailErrorButton->setAction([this] { toggleEmailErrorPopup(); });
    passwordErrorButton->setAction([this] { togglePasswordErrorPopup(); });
}

void SSignInView::setEmailErrorText(const std::string& text) { setPopupText(*emailErrorPopup, *emailErrorButton, text); }

void SSignInView::setPasswordErrorText(const std::string& text) {
    setPopupText(*passwordErrorPopup, *passwordErrorButton, text);
}

void SSignInView::tapAt(float x, float y) {
    // A field that was editing runs its editing-ended callback inside this call, so those
    // callbacks have finished before the popups are hidden below.
    emailTextField->resignFirstResponder();
    passwordTextField->resignFirstResponder();
    emailErrorPopup->setHidden(true);
    passwordErrorPopup->setHidden(true);
    // Both popups are hidden by now, so a toggle starts from hidden whatever was open before the
    // tap. The else lets one tap open at most one of them.
    if (hits(*emailErrorButton, x, y)) toggleEmailErrorPopup();
    else if (hits(*passwordErrorButton, x, y)) togglePasswordErrorPopup();
}

}  // namespace account
}  // namespace qvs
