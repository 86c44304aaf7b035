// Runs the account screens: shows one at a time over a dimmed background on the
// key window's root view, wires their controls to its actions, checks input
// locally, asks the account logic to validate the email and password 2 seconds
// after the last edit, and passes the player's requests to the listener. The
// account logic answers through the show and error methods. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <account/SForgotPasswordView.h>
#include <account/SProgressView.h>
#include <account/SRegisterView1.h>
#include <account/SRegisterView2.h>
#include <account/SSignInView.h>
#include <account/ZarventViewEventListener.h>
#include <core/Timer.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace qvs {
namespace account {

class ZarventLoginUIImplWrapper {
public:
    static constexpr float CHECK_DELAY_SECONDS = 2.0f;
    static constexpr float KEYBOARD_SLIDE_POINTS = 50.0f;
    static constexpr float KEYBOARD_SLIDE_SECONDS = 0.3f;
    static constexpr size_t MIN_PASSWORD_LENGTH = 8;

    // One keyboard slide of the shown screen: the frame's y it moves to and how long
    // the animation takes (the model applies the target at once).
    struct KeyboardSlide {
        float targetY;
        float duration;
    };

    ZarventLoginUIImplWrapper();
    // Hides the view first; the screens stay in the view tree.
    ~ZarventLoginUIImplWrapper();
    ZarventLoginUIImplWrapper(const ZarventLoginUIImplWrapper&) = delete;
    ZarventLoginUIImplWrapper& operator=(const ZarventLoginUIImplWrapper&) = delete;

    // Not owned; the owner of the controller sets it and keeps it alive.
    void setZarventViewEventListener(ZarventViewEventListener* listener) { listener_ = listener; }
    ZarventViewEventListener* zarventViewEventListener() const { return listener_; }
    const lang::Ptr<AccountScreen>& zarventView() const { return zarventView_; }
    const lang::Ptr<platform::View>& background() const { return background_; }

    void showZarventView(const lang::Ptr<AccountScreen>& view);
    void hideView();
    void showSignInView();
    void showRegisterView1();
    void showRegisterView2();
    void showForgotPasswordView();
    void showProgressView();
    void hideProgressView();
    void showPasswordResetSuccessView();
    void showAccountNotVerifiedView();
    void showRegisterAccountSuccessView();
    void showRegistrationFailureView();
    // Only after a submit (a pressed flag set): replaces the shown screen.
    void showNetworkFailureView();
    void showTutorialView(int page);

    void showEmailError(int code);
    void showPasswordError();
    void showPasswordErrorIconAndMessage(bool show);
    void showInvalidDayError();
    void clearEmailTextFieldErrors();
    void clearPasswordTextFieldErrors();

    // Available to the screens; no control is connected to it.
    void showRegisterViewAction() { viewAction(ZarventViewEventListener::ACTION_REGISTER); }

    // The last instance of each screen built (the view tree owns the screens too).
    const lang::Ptr<SSignInView>& signInView() const { return signInView_; }
    const lang::Ptr<SRegisterView1>& registerView1() const { return registerView1_; }
    const lang::Ptr<SRegisterView2>& registerView2() const { return registerView2_; }
    const lang::Ptr<SForgotPasswordView>& forgotPasswordView() const { return forgotPasswordView_; }
    const lang::Ptr<SProgressView>& progressView() const { return progressView_; }

    const std::string& viewAddress() const { return view_address; }
    const std::string& viewPassword() const { return view_password; }
    const std::string& forgotPasswordViewAddress() const { return forgot_password_view_address; }
    bool isGenderFemaleSelected() const { return genderFemale_; }
    const std::vector<KeyboardSlide>& keyboardSlides() const { return slides_; }

private:
    // Actions.
    void viewAction(int code);
    void signInAction();
    void continueAction();
    void registerAction();
    void genderSelected(bool female);
    void requestNewPasswordAction();
    void registerViewdob();
    void checkEmailValidity(const std::string& text);
    void checkPasswordValidity(const std::string& text);
    void isEmailValid();
    void isPasswordValid();
    void startAnimateSignInView(TextField& field);
    void endAnimateSignInView(TextField& field);
    void resignAllFirstResponders();

    // Wiring: the callbacks hold only a weak handle on the controller, so screens
    // that outlive it in the view tree call nothing.
    std::function<void()> guarded(void (ZarventLoginUIImplWrapper::*method)());
    std::function<void()> code(int code);
    void wireField(TextField& field, bool email);
    void wireOk(Button& button);
    lang::Ptr<platform::View> rootView() const;
    bool shown(const AccountScreen* screen) const { return screen && zarventView_.get() == screen; }

    ZarventViewEventListener* listener_ = nullptr;
    std::shared_ptr<ZarventLoginUIImplWrapper*> self_;
    lang::Ptr<AccountScreen> zarventView_;
    lang::Ptr<platform::View> background_;

    lang::Ptr<SSignInView> signInView_;
    lang::Ptr<SRegisterView1> registerView1_;
    lang::Ptr<SRegisterView2> registerView2_;
    lang::Ptr<SForgotPasswordView> forgotPasswordView_;
    lang::Ptr<SProgressView> progressView_;

    std::string view_address, view_password, forgot_password_view_address;
    bool signInPressed_ = false, forgotPasswordPressed_ = false, registerPressed_ = false;
    bool isEmailError_ = false, isPasswordError_ = false;
    std::string errorText_;
    bool genderFemale_ = false;
    long long selectedDay_ = 0, selectedMonth_ = 0, selectedYear_ = 0;
    qvs::Timer emailTimer_, passwordTimer_;

    AccountScreen* raised_ = nullptr;  // the screen slid up for the keyboard, if any
    std::vector<KeyboardSlide> slides_;
};

}  // namespace account
}  // namespace qvs
