// The controller's life, its wiring and the screens it shows.
#include <account/ZarventLoginUIImplWrapper.h>

#include <algorithm>

#include <account/AccountTexts.h>
#include <account/SAccountNotVerifiedView.h>
#include <account/SInfoView.h>
#include <account/SNetworkFailureView.h>
#include <account/SPasswordResetConfirmationView.h>
#include <account/SRegistrationFailureView.h>
#include <account/SThanksForRegisteringView.h>
#include <account/SUtils.h>
#include <account/detail/Fields.h>
#include <core/Log.h>
#include <device/DeviceProfile.h>
#include <ui/Window.h>

namespace qvs {
namespace account {

// self_ holds a shared cell containing the controller's address, not the controller itself.
// Callbacks given to the screens keep weak references to that cell, so they can tell whether the
// controller still exists without prolonging its life.
ZarventLoginUIImplWrapper::ZarventLoginUIImplWrapper()
    : self_(std::make_shared<ZarventLoginUIImplWrapper*>(this)) {
    const platform::DeviceProfile& device = platform::currentDevice();
    platform::Rect landscape;
    // The longer side becomes the width whichever way the device is held: 768 by 1024 points gives
    // a background 1024 wide and 768 high.
    landscape.width = std::max(device.widthPoints(), device.heightPoints());
    landscape.height = std::min(device.widthPoints(), device.heightPoints());
    background_ = lang::Ptr<platform::View>(new platform::View(landscape));
    background_->setAlpha(0.5f);  // black, half transparent
    emailTimer_.setCallback([this] { isEmailValid(); });
    passwordTimer_.setCallback([this] { isPasswordValid(); });
}

ZarventLoginUIImplWrapper::~ZarventLoginUIImplWrapper() {
    // Must come first: it needs zarventView_ and background_, and an editing-ended callback set
    // off by giving up the keyboard still finds the controller through self_.
    hideView();
    // Drops the controller's own reference to the cell, so lock() fails from now on in the
    // callbacks of screens that remain in the view tree.
    self_.reset();
    zarventView_ = nullptr;
    background_ = nullptr;
}

// Binds an action without arguments to a control. The lock is taken at each press, not when
// wiring, so a press after the controller is gone does nothing.
std::function<void()> ZarventLoginUIImplWrapper::guarded(void (ZarventLoginUIImplWrapper::*method)()) {
    std::weak_ptr<ZarventLoginUIImplWrapper*> weak = self_;
    return [weak, method] {
        if (std::shared_ptr<ZarventLoginUIImplWrapper*> self = weak.lock()) ((*self)->*method)();
    };
}

std::function<void()> ZarventLoginUIImplWrapper::code(int code) {
    std::weak_ptr<ZarventLoginUIImplWrapper*> weak = self_;
    // Inside this method the name code means the parameter, which the callback copies; each button
    // therefore keeps its own value.
    return [weak, code] {
        if (std::shared_ptr<ZarventLoginUIImplWrapper*> self = weak.lock()) (*self)->viewAction(code);
    };
}

// The callbacks belong to the field, so every newly built screen has to be wired again. The email
// argument decides which check an edit runs: true for the address, false for the password.
void ZarventLoginUIImplWrapper::wireField(TextField& field, bool email) {
    std::weak_ptr<ZarventLoginUIImplWrapper*> weak = self_;
    field.onEditingBegan([weak](TextField& f) {
        if (auto self = weak.lock()) (*self)->startAnimateSignInView(f);
    });
    field.onEditingEnded([weak](TextField& f) {
        if (auto self = weak.lock()) (*self)->endAnimateSignInView(f);
    });
    field.onTextChanged([weak, email](TextField& f) {
        auto self = weak.lock();
        if (!self) return;
        if (email) (*self)->checkEmailValidity(f.text());
        else (*self)->checkPasswordValidity(f.text());
    });
}

void ZarventLoginUIImplWrapper::wireOk(Button& button) { button.setAction(code(ZarventViewEventListener::ACTION_BOTTOM_RIGHT)); }

// Gives a null pointer when the key window has no root controller; callers must test it before
// adding anything.
lang::Ptr<platform::View> ZarventLoginUIImplWrapper::rootView() const {
    platform::ViewController* root = platform::Window::keyRootViewController();
    return root ? root->view() : lang::Ptr<platform::View>();
}

void ZarventLoginUIImplWrapper::showZarventView(const lang::Ptr<AccountScreen>& view) {
    // Set before the window test, so shown() and the error methods address this screen even when
    // it could not be added to a window.
    zarventView_ = view;
    background_->setHidden(false);
    lang::Ptr<platform::View> root = rootView();
    if (!root) {
        qvs::log("Account", "account/ZarventLoginUIImplWrapper", "showZarventView", __LINE__,
                 "showZarventView - no window to show the view in");
        return;
    }
    // The background goes in before the screen so that it lies beneath it and dims what was there
    // already.
    root->addSubview(background_);
    if (view) root->addSubview(view);
}

// Hides without removing, and leaves zarventView_ set. shown() therefore still matches the hidden
// screen, and a later answer can reach it.
void ZarventLoginUIImplWrapper::hideView() {
    if (zarventView_) zarventView_->setHidden(true);
    background_->setHidden(true);
    resignAllFirstResponders();
}

void ZarventLoginUIImplWrapper::showSignInView() {
    // Has to run before signInView_ is replaced, because it reaches only the fields of the screens
    // held at that moment.
    resignAllFirstResponders();
    signInView_ = SSignInView::signInView();
    SSignInView& v = *signInView_;
    v.signInButton->setAction(guarded(&ZarventLoginUIImplWrapper::signInAction));
    v.closeButton->setAction(code(ZarventViewEventListener::ACTION_TOP_RIGHT));
    v.questionButton->setAction(code(ZarventViewEventListener::ACTION_TOP_LEFT));
    v.forgotPasswordLabel->setTapAction(code(ZarventViewEventListener::ACTION_FORGOT_PASSWORD));
    wireField(*v.emailTextField, true);
    wireField(*v.passwordTextField, false);
    if (!view_address.empty() || !view_password.empty()) {
        v.emailTextField->setText(view_address);
        v.passwordTextField->setText(view_password);
    }
    // Returning to sign-in forgets this address, so showForgotPasswordView starts with an empty
    // field unless the address is set again.
    forgot_password_view_address.clear();
    // Restores the button and text of an error reported on an earlier sign-in screen, but does not
    // open the popup.
    if (isEmailError_) {
        v.emailErrorButton->setHidden(false);
        v.setEmailErrorText(errorText_);
    }
    if (isPasswordError_) {
        v.passwordErrorButton->setHidden(false);
        // The text follows the stored password's length: 7 bytes give the help text, 8 or more the
        // wrong-password text.
        v.setPasswordErrorText(AccountTexts::text(view_password.size() < MIN_PASSWORD_LENGTH
                                                      ? "wexel_id_password_help_text"
                                                      : "wexel_id_wrong_password"));
    }
    showZarventView(signInView_);
}

void ZarventLoginUIImplWrapper::showRegisterView1() {
    registerView1_ = SRegisterView1::registerView1();
    SRegisterView1& v = *registerView1_;
    v.backButton->setAction(code(ZarventViewEventListener::ACTION_TOP_RIGHT));
    v.questionButton->setAction(code(ZarventViewEventListener::ACTION_TOP_LEFT));
    v.continueButton->setAction(guarded(&ZarventLoginUIImplWrapper::continueAction));
    // Zero stands for a date part not chosen yet and leaves the field as built.
    if (selectedDay_ != 0) v.dayTextField->setText("   " + std::to_string(selectedDay_));
    // Months count from 1 and the list from 0, so month 3 reads entry 2. The range test keeps out
    // 0 and values past the list's end.
    if (selectedMonth_ >= 1 && selectedMonth_ <= static_cast<long long>(v.monthList().size())) {
        v.monthTextField->setText("   " + v.monthList()[static_cast<size_t>(selectedMonth_ - 1)]);
    }
    if (selectedYear_ != 0) v.yearTextField->setText("   " + std::to_string(selectedYear_));
    showZarventView(registerView1_);
}

void ZarventLoginUIImplWrapper::showRegisterView2() {
    resignAllFirstResponders();
    registerView2_ = SRegisterView2::registerView2();
    SRegisterView2& v = *registerView2_;
    v.backButton->setAction(code(ZarventViewEventListener::ACTION_TOP_LEFT));
    v.closeButton->setAction(code(ZarventViewEventListener::ACTION_TOP_RIGHT));
    v.registerButton->setAction(guarded(&ZarventLoginUIImplWrapper::registerAction));
    std::weak_ptr<ZarventLoginUIImplWrapper*> weak = self_;
    // guarded() takes only methods without arguments, so the two gender buttons lock the weak
    // handle themselves.
    v.gender_male_button->setAction([weak] {
        if (auto self = weak.lock()) (*self)->genderSelected(false);
    });
    v.gender_female_button->setAction([weak] {
        if (auto self = weak.lock()) (*self)->genderSelected(true);
    });
    wireField(*v.emailTextField, true);
    wireField(*v.passwordTextField, false);
    if (!view_address.empty() || !view_password.empty()) {
        v.emailTextField->setText(view_address);
        v.passwordTextField->setText(view_password);
    }
    showZarventView(registerView2_);
    // Passes the remembered choice to the new page, which would otherwise not learn of it.
    genderSelected(genderFemale_);
}

void ZarventLoginUIImplWrapper::showForgotPasswordView() {
    qvs::log("Account", "account/ZarventLoginUIImplWrapper", "showForgotPasswordView", __LINE__,
             "forgot_password_view_address : %s", forgot_password_view_address.c_str());
    forgotPasswordView_ = SForgotPasswordView::forgotPasswordView();
    SForgotPasswordView& v = *forgotPasswordView_;
    v.sendRequestButton->setAction(guarded(&ZarventLoginUIImplWrapper::requestNewPasswordAction));
    v.backButton->setAction(code(ZarventViewEventListener::ACTION_TOP_LEFT));
    wireField(*v.emailTextField, true);
    if (!forgot_password_view_address.empty()) {
        qvs::log("Account", "account/ZarventLoginUIImplWrapper", "showForgotPasswordView", __LINE__,
                 "forgot_password_view_address is not empty : %s", forgot_password_view_address.c_str());
        v.emailTextField->setText(forgot_password_view_address);
    } else {
        qvs::log("Account", "account/ZarventLoginUIImplWrapper", "showForgotPasswordView", __LINE__,
                 "forgot_password_view_address is empty");
    }
    showZarventView(forgotPasswordView_);
}

void ZarventLoginUIImplWrapper::showProgressView() {
    // The progress screen goes over the shown one; the shown screen stays the one
    // the error methods address.
    progressView_ = SProgressView::progressView();
    // hideProgressView reaches only the instance in progressView_, so each show needs its hide
    // before the next one.
    if (lang::Ptr<platform::View> root = rootView()) root->addSubview(progressView_);
}

void ZarventLoginUIImplWrapper::hideProgressView() {
    if (progressView_) progressView_->setHidden(true);
}

// No member of its own keeps this screen; showZarventView stores it in zarventView_. While it is
// shown, the email and password error methods find no matching screen and change no controls.
void ZarventLoginUIImplWrapper::showPasswordResetSuccessView() {
    lang::Ptr<SPasswordResetConfirmationView> v = SPasswordResetConfirmationView::passwordResetConfirmationView();
    wireOk(*v->okButton);
    showZarventView(v);
}

void ZarventLoginUIImplWrapper::showAccountNotVerifiedView() {
    lang::Ptr<SAccountNotVerifiedView> v = SAccountNotVerifiedView::accountNotVerifiedView();
    v->verificationEmail->setText(view_address);
    wireOk(*v->okButton);
    showZarventView(v);
}

void ZarventLoginUIImplWrapper::showRegisterAccountSuccessView() {
    lang::Ptr<SThanksForRegisteringView> v = SThanksForRegisteringView::thanksForRegisteringView();
    v->registrationEmail->setText(view_address);
    v->registrationEmail->setTextColor("red");
    v->registrationEmail->setAlignment(Label::ALIGN_CENTER);
    wireOk(*v->okButton);
    showZarventView(v);
}

void ZarventLoginUIImplWrapper::showRegistrationFailureView() {
    lang::Ptr<SRegistrationFailureView> v = SRegistrationFailureView::registrationFailureView();
    wireOk(*v->okButton);
    showZarventView(v);
}

void ZarventLoginUIImplWrapper::showNetworkFailureView() {
    // The flags are read but not reset here, so a repeated failure gets through as well.
    if (!signInPressed_ && !forgotPasswordPressed_ && !registerPressed_) return;
    // Must precede showZarventView, which overwrites zarventView_ and does not hide the previous
    // screen.
    if (zarventView_) zarventView_->setHidden(true);
    lang::Ptr<SNetworkFailureView> v = SNetworkFailureView::networkFailureView();
    v->backButton->setAction(code(ZarventViewEventListener::ACTION_TOP_LEFT));
    showZarventView(v);
}

// Pages 9, 10 and 11 have their own picture and text; another number shows the screen as built.
// Page 11 changes only the button's look: it sends the same code as on the other pages, so the
// listener has to know which page is up.
void ZarventLoginUIImplWrapper::showTutorialView(int page) {
    lang::Ptr<SInfoView> v = SInfoView::infoView();
    v->nextButton->setAction(code(ZarventViewEventListener::ACTION_BOTTOM_RIGHT));
    if (page == 9) {
        v->imageView->setImage("save_online");
        v->label->setText(AccountTexts::text("wexel_id_velmar_help1"));
    } else if (page == 10) {
        v->imageView->setImage("td_help_sync");
        v->label->setText(AccountTexts::text("wexel_id_velmar_help4"));
    } else if (page == 11) {
        v->imageView->setImage("powerup_help");
        v->nextButton->setImage("button_ok");
        v->nextButton->setHighlightedImage("button_ok_down");
        v->label->setText(AccountTexts::text("wexel_id_velmar_help_ios"));
    }
    showZarventView(v);
}

// Covers the held screens, shown or not, and skips those not built yet. Page 1 of the registration
// is not included.
void ZarventLoginUIImplWrapper::resignAllFirstResponders() {
    if (signInView_) {
        signInView_->emailTextField->resignFirstResponder();
        signInView_->passwordTextField->resignFirstResponder();
    }
    if (registerView2_) {
        registerView2_->emailTextField->resignFirstResponder();
        registerView2_->passwordTextField->resignFirstResponder();
    }
    if (forgotPasswordView_) forgotPasswordView_->emailTextField->resignFirstResponder();
}

}  // namespace account
}  // namespace qvs
