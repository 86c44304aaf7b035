// How the controller shows the account logic's answers and clears errors when
// the player edits a field.
#include <account/ZarventLoginUIImplWrapper.h>

#include <account/AccountTexts.h>
#include <account/detail/FieldImages.h>
#include <core/Log.h>

namespace qvs {
namespace account {

// Marks the email field of whichever screen is shown, at one of two strengths. Without a pressed
// flag only the error button appears and its text is prepared; after a submit the popup opens and
// the field images change too. When none of the three screens is the shown one, only errorText_
// changes.
void ZarventLoginUIImplWrapper::showEmailError(int code) {
    qvs::log("Account", "account/ZarventLoginUIImplWrapper", "showEmailError", __LINE__, "showEmailError: %d", code);
    // Codes 2 and 3 have texts of their own; another value, say 0 or 7, falls back to the general
    // invalid-address text.
    const char* key = code == 2   ? "wexel_id_email_taken"
                      : code == 3 ? "wexel_id_wrong_email"
                                  : "wexel_id_validate_email_invalid";
    errorText_ = AccountTexts::text(key);
    // A screen's pointer stays set after another screen has replaced it, so a null test alone
    // could pick the wrong branch; shown() compares with zarventView_ as well.
    if (shown(signInView_.get())) {
        SSignInView& v = *signInView_;
        // Together with errorText_ this flag outlives the screen, so showSignInView can put the
        // mark back on a newly built one.
        isEmailError_ = true;
        v.setEmailErrorText(errorText_);
        v.emailErrorButton->setHidden(false);
        if (signInPressed_) {
            emailTimer_.stop();
            passwordTimer_.stop();
            v.setEmailErrorVisible(true);
            detail::setFieldImages(*v.emailTextField, *v.emailTextFieldleftbox, *v.emailTextFieldrightbox, true);
            // The flag is used up here: a second error without a new submit takes the quieter
            // path.
            signInPressed_ = false;
        }
    } else if (shown(forgotPasswordView_.get())) {
        SForgotPasswordView& v = *forgotPasswordView_;
        v.emailErrorButton->setHidden(false);
        v.setEmailErrorText(errorText_);
        if (forgotPasswordPressed_) {
            emailTimer_.stop();
            v.setEmailErrorVisible(true);
            detail::setFieldImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
            forgotPasswordPressed_ = false;
            v.emailTextField->setText(forgot_password_view_address);
        }
    } else if (shown(registerView2_.get())) {
        SRegisterView2& v = *registerView2_;
        v.emailErrorButton->setHidden(false);
        v.setEmailErrorText(errorText_);
        if (registerPressed_) {
            // The submit hid the page; the answer brings it back so the error is seen.
            v.setHidden(false);
            v.setEmailErrorVisible(true);
            emailTimer_.stop();
            passwordTimer_.stop();
            detail::setFieldImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
            registerPressed_ = false;
        }
    }
}

// Follows the same split as showEmailError. On the sign-in screen, an answer to a submit says the
// password is wrong and opens the popup, while an answer without one only prepares the help text
// behind the error button.
void ZarventLoginUIImplWrapper::showPasswordError() {
    const std::string help = AccountTexts::text("wexel_id_password_help_text");
    if (shown(signInView_.get())) {
        SSignInView& v = *signInView_;
        v.passwordErrorButton->setHidden(false);
        isPasswordError_ = true;
        if (signInPressed_) {
            v.setPasswordErrorText(AccountTexts::text("wexel_id_wrong_password"));
            v.setPasswordErrorVisible(true);
            detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldleftbox, *v.passwordTextFieldrightbox,
                                   true);
            signInPressed_ = false;
        } else {
            v.setPasswordErrorText(help);
        }
    } else if (shown(registerView2_.get())) {
        SRegisterView2& v = *registerView2_;
        v.passwordErrorButton->setHidden(false);
        // The tooltip button gives way to the error button; clearPasswordTextFieldErrors swaps
        // them back.
        v.passwordTooltipButton->setHidden(true);
        if (registerPressed_) {
            v.setHidden(false);  // as for the email error: the submit hid the page
            detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, true);
            registerPressed_ = false;
        } else {
            v.setPasswordErrorText(help);
        }
    }
}

// Opens the popup without looking at the pressed flags, and leaves them and isPasswordError_ as
// they are. Passing false does nothing at all; removing the marks is the work of
// clearPasswordTextFieldErrors.
void ZarventLoginUIImplWrapper::showPasswordErrorIconAndMessage(bool show) {
    if (!show) return;
    if (shown(signInView_.get())) {
        SSignInView& v = *signInView_;
        v.passwordErrorButton->setHidden(false);
        v.setPasswordErrorText(AccountTexts::text("wexel_id_wrong_password"));
        v.setPasswordErrorVisible(true);
        v.passwordTextField->setBackground("frostel_textbox_error");
    } else if (shown(registerView2_.get())) {
        SRegisterView2& v = *registerView2_;
        v.passwordErrorButton->setHidden(false);
        v.passwordTooltipButton->setHidden(true);
        v.setPasswordErrorText(AccountTexts::text("wexel_id_password_help_text"));
        v.setPasswordErrorVisible(true);
        v.passwordTextField->setBackground("frostel_textbox_error");
    }
}

void ZarventLoginUIImplWrapper::showInvalidDayError() {
    // The page exists only once showRegisterView1 has run. There is no shown() test, so the last
    // built page is marked even when another screen is up.
    if (!registerView1_) return;
    registerView1_->dayTextField->setBackground(detail::DATE_ERROR_IMAGE);
    registerView1_->monthTextField->setBackground(detail::DATE_ERROR_IMAGE);
}

// Each branch only picks the controls of the shown screen, and the common tail resets them. With
// none of the three shown it returns early and leaves the pressed flags alone.
void ZarventLoginUIImplWrapper::clearEmailTextFieldErrors() {
    TextField* field = nullptr;
    ImageView *left = nullptr, *right = nullptr;
    Button* button = nullptr;
    SErrorPopup* popup = nullptr;
    if (shown(signInView_.get())) {
        SSignInView& v = *signInView_;
        isEmailError_ = false;
        field = v.emailTextField.get(), left = v.emailTextFieldleftbox.get(), right = v.emailTextFieldrightbox.get();
        button = v.emailErrorButton.get(), popup = v.emailErrorPopup.get();
    } else if (shown(forgotPasswordView_.get())) {
        SForgotPasswordView& v = *forgotPasswordView_;
        field = v.emailTextField.get(), left = v.emailTextFieldLeft.get(), right = v.emailTextFieldRight.get();
        button = v.emailErrorButton.get(), popup = v.emailErrorPopup.get();
    } else if (shown(registerView2_.get())) {
        SRegisterView2& v = *registerView2_;
        field = v.emailTextField.get(), left = v.emailTextFieldLeft.get(), right = v.emailTextFieldRight.get();
        button = v.emailErrorButton.get(), popup = v.emailErrorPopup.get();
    } else {
        return;
    }
    // An edit cancels the submit state. If the player submits and then this runs before the
    // answer, a late showEmailError reveals only the error button, and showNetworkFailureView
    // returns without showing anything.
    signInPressed_ = forgotPasswordPressed_ = registerPressed_ = false;
    button->setHidden(true);
    popup->setHidden(true);
    detail::setFieldImages(*field, *left, *right, false);
}

void ZarventLoginUIImplWrapper::clearPasswordTextFieldErrors() {
    if (shown(signInView_.get())) {
        SSignInView& v = *signInView_;
        signInPressed_ = false;
        // Without this reset, showSignInView would mark the password again on the next screen it
        // builds.
        isPasswordError_ = false;
        v.passwordErrorButton->setHidden(true);
        v.passwordErrorPopup->setHidden(true);
        detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldleftbox, *v.passwordTextFieldrightbox, false);
    } else if (shown(registerView2_.get())) {
        SRegisterView2& v = *registerView2_;
        // Only the shown screen's own flag is dropped here, unlike in clearEmailTextFieldErrors,
        // which drops all three.
        registerPressed_ = false;
        v.passwordTooltipButton->setHidden(false);
        v.passwordErrorButton->setHidden(true);
        v.passwordErrorPopup->setHidden(true);
        detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, false);
    }
}

}  // namespace account
}  // namespace qvs
