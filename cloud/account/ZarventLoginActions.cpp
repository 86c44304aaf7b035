// The controller's actions: button presses, local input checks, the delayed
// server checks and the keyboard slides.
#include <account/ZarventLoginUIImplWrapper.h>

#include <account/AccountTexts.h>
#include <account/detail/Fields.h>
#include <account/detail/FieldImages.h>
#include <core/Log.h>

namespace qvs {
namespace account {

namespace {

// Characters, not bytes, of a UTF-8 text.
size_t characters(const std::string& text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9
    // make one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The account screen that holds view, if any.
AccountScreen* screenOf(platform::View& view) {
    // The walk starts at view itself and stops at the nearest screen above it.
    for (platform::View* v = &view; v; v = v->parent()) {
        if (AccountScreen* s = dynamic_cast<AccountScreen*>(v)) return s;
    }
    return nullptr;
}

}  // namespace

void ZarventLoginUIImplWrapper::viewAction(int code) {
    // The date is stored before the listener hears of the press, so it is kept even if the
    // listener then replaces the page.
    if (code == ZarventViewEventListener::ACTION_TOP_LEFT && shown(registerView1_.get())) registerViewdob();
    if (listener_) listener_->onViewAction(code);
}

void ZarventLoginUIImplWrapper::signInAction() {
    // Set ahead of the check below, so the press is recorded even when no sign-in screen is shown.
    signInPressed_ = true;
    if (!shown(signInView_.get())) return;
    SSignInView& v = *signInView_;
    // One problem is reported per press, the email first. Only emptiness is tested here; otherwise
    // both texts go to the listener as typed, without trimming.
    if (v.emailTextField->text().empty()) {
        isEmailError_ = true;
        // Kept as the last email error, so a rebuilt sign-in screen shows it again.
        errorText_ = AccountTexts::text("wexel_id_validate_email_required");
        v.setEmailErrorText(errorText_);
        v.setEmailErrorVisible(true);
        v.emailErrorButton->setHidden(false);
        detail::setFieldImages(*v.emailTextField, *v.emailTextFieldleftbox, *v.emailTextFieldrightbox, true);
    } else if (v.passwordTextField->text().empty()) {
        isPasswordError_ = true;
        v.setPasswordErrorText(AccountTexts::text("wexel_id_validate_password_required"));
        v.setPasswordErrorVisible(true);
        v.passwordErrorButton->setHidden(false);
        detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldleftbox, *v.passwordTextFieldrightbox, true);
    } else {
        view_address = v.emailTextField->text();
        view_password = v.passwordTextField->text();
        if (listener_) listener_->onSignIn(view_address, view_password);
    }
}

void ZarventLoginUIImplWrapper::continueAction() {
    if (!shown(registerView1_.get())) return;
    SRegisterView1& v = *registerView1_;
    bool filled = true;
    // The loop does not stop at the first empty field, so each press gives all three their error
    // or normal background. A field with nothing but blanks counts as empty.
    for (TextField* field : {v.dayTextField.get(), v.monthTextField.get(), v.yearTextField.get()}) {
        const bool empty = detail::trimmed(field->text()).empty();
        field->setBackground(empty ? detail::DATE_ERROR_IMAGE : detail::DATE_NORMAL_IMAGE);
        filled = filled && !empty;
    }
    // With all fields filled but a picker open, the press only closes the pickers and the player
    // has to press again to continue.
    if (filled && !v.anyPickerShown()) {
        registerViewdob();
        if (listener_) {
            // Page 1 knows only the date; registerAction calls onRegister again with the address,
            // password and gender.
            listener_->onRegister("", "", static_cast<int>(selectedDay_), static_cast<int>(selectedMonth_),
                                  static_cast<int>(selectedYear_), "");
        }
    } else {
        for (PickerView* p : {v.dayFieldPicker.get(), v.monthFieldPicker.get(), v.yearFieldPicker.get()})
            p->setHidden(true);
    }
}

void ZarventLoginUIImplWrapper::registerViewdob() {
    if (!registerView1_) return;
    SRegisterView1& v = *registerView1_;
    selectedDay_ = detail::numberOf(v.dayTextField->text());
    const std::string month = detail::trimmed(v.monthTextField->text());
    // A blank month resets the number to 0, while a text for which monthNumber answers 0 leaves
    // the previous selection in place.
    if (month.empty()) selectedMonth_ = 0;
    else if (const int n = v.monthNumber(month)) selectedMonth_ = n;
    selectedYear_ = detail::numberOf(v.yearTextField->text());
}

void ZarventLoginUIImplWrapper::registerAction() {
    registerPressed_ = true;
    if (!shown(registerView2_.get())) return;
    SRegisterView2& v = *registerView2_;
    view_address = v.emailTextField->text();
    view_password = v.passwordTextField->text();
    // The password length is counted in characters, so an accented letter is not worth two. Both
    // pages are hidden before the listener runs, so nothing here undoes what the listener shows.
    if (!view_address.empty() && characters(view_password) >= MIN_PASSWORD_LENGTH) {
        if (registerView1_) registerView1_->setHidden(true);
        v.setHidden(true);
        if (listener_) {
            listener_->onRegister(view_address, view_password, static_cast<int>(selectedDay_),
                                  static_cast<int>(selectedMonth_), static_cast<int>(selectedYear_),
                                  genderFemale_ ? "female" : "male");
        }
    } else if (view_address.empty()) {
        v.emailErrorButton->setHidden(false);
        v.setEmailErrorText(AccountTexts::text("wexel_id_validate_email_required"));
        v.setEmailErrorVisible(true);
        detail::setFieldImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
    } else if (view_password.empty()) {
        v.passwordErrorButton->setHidden(false);
        // The error button replaces the tooltip button, here and in the branch below, so the two
        // are not shown together.
        v.passwordTooltipButton->setHidden(true);
        v.setPasswordErrorText(AccountTexts::text("wexel_id_validate_password_required"));
        v.setPasswordErrorVisible(true);
        detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, true);
        if (!v.emailErrorButton->isHidden())
            detail::setFieldImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
    } else {
        // What is left is a password that was typed but is too short, so the help text is shown
        // and not the message for a missing one.
        v.passwordTooltipButton->setHidden(true);
        v.passwordErrorButton->setHidden(false);
        v.setPasswordErrorText(AccountTexts::text("wexel_id_password_help_text"));
        v.setPasswordErrorVisible(true);
        detail::setFieldImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, true);
    }
}

void ZarventLoginUIImplWrapper::genderSelected(bool female) {
    genderFemale_ = female;
    // The choice is stored above even when page 2 does not exist; registerAction reads
    // genderFemale_, and the button images only mirror it.
    if (!registerView2_) return;
    registerView2_->gender_female_button->setImage(female ? "frostel_gender_button_on" : "frostel_gender_button_off");
    registerView2_->gender_male_button->setImage(female ? "frostel_gender_button_off" : "frostel_gender_button_on");
}

void ZarventLoginUIImplWrapper::requestNewPasswordAction() {
    // Cleared even when the screen is not shown. The address of this request is kept apart, in
    // forgot_password_view_address.
    view_address.clear();
    forgotPasswordPressed_ = true;
    if (!shown(forgotPasswordView_.get())) return;
    SForgotPasswordView& v = *forgotPasswordView_;
    const std::string text = v.emailTextField->text();
    // The first matching case picks the message: an empty field is missing an address, while
    // blanks alone are an invalid one. A visible error button also counts as invalid, so an
    // earlier verdict blocks the request until that button is hidden.
    const char* error = nullptr;
    if (text.empty()) error = "wexel_id_validate_email_required";
    else if (detail::trimmed(text).empty() || !v.emailErrorButton->isHidden()) error = "wexel_id_validate_email_invalid";
    if (error) {
        v.setEmailErrorText(AccountTexts::text(error));
        v.setEmailErrorVisible(true);
        v.emailErrorButton->setHidden(false);
        detail::setFieldImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
        return;
    }
    forgot_password_view_address = text;
    qvs::log("Account", "account/ZarventLoginUIImplWrapper", "requestNewPasswordAction", __LINE__,
             "forgot_password_view_address is being set to %s", text.c_str());
    // text is a copy of the field's content, so it stays the same if the listener edits the field
    // or rebuilds the screen.
    if (listener_) listener_->onRequestNewPassword(text);
}

// Each call stops and restarts the timer, so continued typing postpones the server check and a
// burst of edits leads to one check of the last text. The address is stored because isEmailValid
// takes no argument and reads view_address.
void ZarventLoginUIImplWrapper::checkEmailValidity(const std::string& text) {
    clearEmailTextFieldErrors();
    emailTimer_.stop();
    view_address = text;
    emailTimer_.start(CHECK_DELAY_SECONDS);
}

// Works like checkEmailValidity but on a timer of its own, so typing in one field does not delay
// the check of the other.
void ZarventLoginUIImplWrapper::checkPasswordValidity(const std::string& text) {
    clearPasswordTextFieldErrors();
    passwordTimer_.stop();
    view_password = text;
    passwordTimer_.start(CHECK_DELAY_SECONDS);
}

void ZarventLoginUIImplWrapper::isEmailValid() {
    // view_address can have been emptied since the timer was started, for instance by
    // requestNewPasswordAction; then there is nothing to ask.
    if (!view_address.empty() && listener_) listener_->onValidateEmail(view_address);
}

void ZarventLoginUIImplWrapper::isPasswordValid() {
    if (!view_password.empty() && listener_) listener_->onValidatePassword(view_password);
}

void ZarventLoginUIImplWrapper::startAnimateSignInView(TextField& field) {
    AccountScreen* screen = screenOf(field);
    // Must precede the comparisons below: a null screen would equal the pointer of a view that
    // does not exist and be taken for it.
    if (!screen) return;
    const bool forgot = screen == forgotPasswordView_.get();
    const bool page2 = screen == registerView2_.get();
    // Only the sign-in, forgot-password and page 2 screens slide. Comparing with the current
    // pointers also leaves out a screen object that has since been replaced.
    if (!forgot && !page2 && screen != signInView_.get()) return;
    if (page2) qvs::log("Account", "account/ZarventLoginUIImplWrapper", "startAnimateSignInView", __LINE__,
                        "startAnimateSignInView - SRegisterView2");
    if (forgot || page2) {
        qvs::log("Account", "account/ZarventLoginUIImplWrapper", "startAnimateSignInView", __LINE__,
                 "startAnimateSignInView -  %s %s", forgot ? "SForgotPasswordView" : "SRegisterView2",
                 screen->isHidden() ? "hidden" : "not hidden");
    }
    if (screen->isHidden()) {
        // Nothing to slide; the field's end of editing then finds no raised screen.
        resignAllFirstResponders();
        return;
    }
    // Keeps a screen from being raised twice when editing begins in a second field before the
    // first has reported its end; a second pass would lift it by another KEYBOARD_SLIDE_POINTS.
    if (raised_ == screen) return;
    raised_ = screen;
    platform::Rect f = screen->frame();
    f.y -= KEYBOARD_SLIDE_POINTS;
    screen->setFrame(f);
    // The frame has already moved to its final place; this entry records the target y and the
    // duration of the slide.
    slides_.push_back(KeyboardSlide{f.y, KEYBOARD_SLIDE_SECONDS});
}

void ZarventLoginUIImplWrapper::endAnimateSignInView(TextField& field) {
    AccountScreen* screen = screenOf(field);
    // Lowers only the screen that startAnimateSignInView raised, so a field that ends editing on
    // an unraised screen does not push it down. Clearing raised_ makes each raise count once: y 0
    // goes up by the slide distance and comes back to 0.
    if (!screen || raised_ != screen) return;
    raised_ = nullptr;
    platform::Rect f = screen->frame();
    f.y += KEYBOARD_SLIDE_POINTS;
    screen->setFrame(f);
    slides_.push_back(KeyboardSlide{f.y, KEYBOARD_SLIDE_SECONDS});
}

}  // namespace account
}  // namespace qvs
