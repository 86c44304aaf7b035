// The sign-in and registration controller with a listener that records every
// call: local checks, the delayed server checks, error display, the network
// failure screen, keyboard slides and the screens' lifetime.
#include <account/SAccountNotVerifiedView.h>
#include <account/SInfoView.h>
#include <account/SNetworkFailureView.h>
#include <account/SThanksForRegisteringView.h>
#include <account/ZarventLoginUIImplWrapper.h>

#include <memory>

#include "AccountFixture.h"

namespace {

using namespace qvs::account;

// Turns each listener callback into one line of text, in call order, so a test can compare a whole
// exchange with one vector. The bars in a register line keep empty parts visible: "register
// ||12.3.1990|" is a date with no email, password or gender.
struct RecordingListener : ZarventViewEventListener {
    std::vector<std::string> calls;
    void onViewAction(int code) override { calls.push_back("action " + std::to_string(code)); }
    void onSignIn(const std::string& e, const std::string& p) override { calls.push_back("signIn " + e + " " + p); }
    void onRegister(const std::string& e, const std::string& p, int d, int m, int y, const std::string& g) override {
        calls.push_back("register " + e + "|" + p + "|" + std::to_string(d) + "." + std::to_string(m) + "." +
                        std::to_string(y) + "|" + g);
    }
    void onRequestNewPassword(const std::string& e) override { calls.push_back("newPassword " + e); }
    void onValidatePassword(const std::string& p) override { calls.push_back("validatePassword " + p); }
    void onValidateEmail(const std::string& e) override { calls.push_back("validateEmail " + e); }
};

using Calls = std::vector<std::string>;

class AccountController : public accounttest::AccountFixture {
protected:
    AccountController() {
        makeWindow();
        ui.reset(new ZarventLoginUIImplWrapper());
        // The controller gets a plain pointer to the member listener, so the listener has to live
        // as long as the controller may call it.
        ui->setZarventViewEventListener(&listener);
    }
    // Each field, its boxes and how they look.
    static void expectImages(const TextField& f, const ImageView& l, const ImageView& r, bool error) {
        EXPECT_EQ(f.background(), error ? "frostel_textbox_error" : "frostel_textbox");
        EXPECT_EQ(l.image(), error ? "frostel_textbox_error_left" : "frostel_textbox_left");
        EXPECT_EQ(r.image(), error ? "frostel_textbox_error_right" : "frostel_textbox_right");
    }
    // Opens page one, fills in the three date texts and presses continue. Callers pass texts with
    // the three leading spaces that the date fields display; an empty text stands for a date part
    // not picked.
    void fillPage1(const char* day, const char* month, const char* year) {
        ui->showRegisterView1();
        SRegisterView1& p1 = *ui->registerView1();
        p1.dayTextField->setText(day);
        p1.monthTextField->setText(month);
        p1.yearTextField->setText(year);
        p1.continueButton->press();
    }

    // Declared before ui and so destroyed after it: the controller's destructor still has a live
    // listener behind its pointer.
    RecordingListener listener;
    std::unique_ptr<ZarventLoginUIImplWrapper> ui;
};

// The background has to be child 0 and the screen child 1, so that the half-transparent layer lies
// behind the form. The expected 568 by 320 is the window size that makeWindow sets.
TEST_F(AccountController, ShowsOverADimmedLandscapeBackground) {
    ui->showSignInView();
    const platform::View& root = *window_->rootViewController()->view();
    ASSERT_EQ(root.children().size(), 2u);
    EXPECT_EQ(root.children()[0].get(), ui->background().get());
    EXPECT_EQ(root.children()[1].get(), ui->signInView().get());
    EXPECT_EQ(ui->background()->frame().width, 568);
    EXPECT_EQ(ui->background()->frame().height, 320);
    EXPECT_FLOAT_EQ(ui->background()->alpha(), 0.5f);
    ui->hideView();
    EXPECT_TRUE(ui->signInView()->isHidden());
    EXPECT_TRUE(ui->background()->isHidden());
}

// The checks run email first and stop at the first failure, so one press marks one field. The
// steps go from an empty email to an empty password to both filled in.
TEST_F(AccountController, SignInMarksOnlyTheFirstEmptyField) {
    ui->showSignInView();
    SSignInView& v = *ui->signInView();
    v.passwordTextField->setText("secret12");
    v.signInButton->press();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(v.emailErrorButton->isHidden());
    EXPECT_FALSE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "Please enter your email address");
    expectImages(*v.emailTextField, *v.emailTextFieldleftbox, *v.emailTextFieldrightbox, true);
    expectImages(*v.passwordTextField, *v.passwordTextFieldleftbox, *v.passwordTextFieldrightbox, false);
    EXPECT_TRUE(v.passwordErrorButton->isHidden());

    ui->showSignInView();  // rebuilt: the email error shows again, its popup closed
    // v refers to the screen from before the rebuild; what follows has to use the new screen's
    // fields.
    SSignInView& again = *ui->signInView();
    EXPECT_FALSE(again.emailErrorButton->isHidden());
    EXPECT_TRUE(again.emailErrorPopup->isHidden());
    EXPECT_EQ(again.emailErrorPopup->text(), "Please enter your email address");
    again.emailTextField->typeText("a@b.c");  // an edit clears the error
    EXPECT_TRUE(again.emailErrorButton->isHidden());

    again.passwordTextField->setText("");
    again.signInButton->press();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(again.passwordErrorPopup->isHidden());
    EXPECT_EQ(again.passwordErrorPopup->text(), "Please enter a password");
    expectImages(*again.passwordTextField, *again.passwordTextFieldleftbox, *again.passwordTextFieldrightbox, true);
    EXPECT_TRUE(again.emailErrorButton->isHidden());

    // Two characters are enough here: the eight-character minimum holds back a registration, while
    // sign-in passes a short password on.
    again.passwordTextField->setText("pw");
    again.signInButton->press();
    EXPECT_EQ(listener.calls, Calls({"signIn a@b.c pw"}));
    ui->showSignInView();
    EXPECT_EQ(ui->signInView()->emailTextField->text(), "a@b.c") << "the form is prefilled";
    EXPECT_EQ(ui->signInView()->passwordErrorPopup->text(), "Password must contain at least 8 characters")
        << "a remembered password error under 8 characters";
}

// Both pages report through onRegister: page one sends the date with the rest empty, page two
// sends everything, with the date kept from page one. "Mar" becomes 3, so the kept date reads
// 12.3.1990.
TEST_F(AccountController, RegisterNeedsEightCharactersAndSendsTheStoredDate) {
    fillPage1("   12", "   Mar", "   1990");
    EXPECT_EQ(listener.calls, Calls({"register ||12.3.1990|"}));
    listener.calls.clear();

    ui->showRegisterView2();
    SRegisterView2& v = *ui->registerView2();
    v.emailTextField->setText("a@b.c");
    // Seven characters, one below the minimum; the eight characters set further down are the
    // shortest password that passes.
    v.passwordTextField->setText("1234567");
    v.registerButton->press();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(v.passwordTooltipButton->isHidden());
    EXPECT_FALSE(v.passwordErrorButton->isHidden());
    EXPECT_FALSE(v.passwordErrorPopup->isHidden());
    EXPECT_EQ(v.passwordErrorPopup->text(), "Password must contain at least 8 characters");
    expectImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, true);

    v.passwordTextField->setText("12345678");
    v.registerButton->press();
    // No gender button was pressed before this submit, so "male" is the default.
    EXPECT_EQ(listener.calls, Calls({"register a@b.c|12345678|12.3.1990|male"}));
    EXPECT_TRUE(v.isHidden());
    EXPECT_TRUE(ui->registerView1()->isHidden());

    ui->showRegisterView2();
    SRegisterView2& w = *ui->registerView2();
    EXPECT_EQ(w.gender_male_button->image(), "frostel_gender_button_on");
    // The two buttons work as a pair, one on and the other off. The choice has to reach the next
    // report and survive the rebuild of the page after it.
    w.gender_female_button->press();
    EXPECT_EQ(w.gender_female_button->image(), "frostel_gender_button_on");
    EXPECT_EQ(w.gender_male_button->image(), "frostel_gender_button_off");
    w.registerButton->press();  // prefilled from the last submit
    EXPECT_EQ(listener.calls.back(), "register a@b.c|12345678|12.3.1990|female");
    ui->showRegisterView2();
    EXPECT_EQ(ui->registerView2()->gender_female_button->image(), "frostel_gender_button_on");
}

// Registration also stops at the first failing check: with both fields empty the password keeps
// its normal images, and it is marked once an email address is present. Its error then takes the
// place of the tooltip button.
TEST_F(AccountController, RegisterWithEmptyFieldsMarksThem) {
    ui->showRegisterView2();
    SRegisterView2& v = *ui->registerView2();
    v.registerButton->press();
    EXPECT_FALSE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "Please enter your email address");
    expectImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);
    expectImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, false);

    v.emailTextField->setText("a@b.c");
    v.registerButton->press();
    EXPECT_EQ(v.passwordErrorPopup->text(), "Please enter a password");
    EXPECT_TRUE(v.passwordTooltipButton->isHidden());
    expectImages(*v.passwordTextField, *v.passwordTextFieldLeft, *v.passwordTextFieldRight, true);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(AccountController, OneValidationTwoSecondsAfterTheLastEdit) {
    ui->showSignInView();
    TextField& email = *ui->signInView()->emailTextField;
    email.typeText("a");
    pumpSeconds(1.0);
    email.typeText("ab");
    pumpSeconds(1.5);
    EXPECT_TRUE(listener.calls.empty()) << "each edit restarts the wait";
    pumpSeconds(0.6);
    EXPECT_EQ(listener.calls, Calls({"validateEmail ab"}));
    // Five more seconds without an edit show that the check does not repeat.
    pumpSeconds(5.0);
    EXPECT_EQ(listener.calls.size(), 1u);

    email.typeText("abc");
    pumpSeconds(1.0);
    // Clearing the field drops the check that "abc" had started, so the older text is not sent
    // either.
    email.typeText("");
    pumpSeconds(5.0);
    EXPECT_EQ(listener.calls.size(), 1u) << "a cleared field sends nothing";

    TextField& password = *ui->signInView()->passwordTextField;
    // The password field waits just as long but reports through its own callback; 2.1 s is one 100
    // ms frame past the wait.
    password.typeText("pass");
    pumpSeconds(2.1);
    EXPECT_EQ(listener.calls.back(), "validatePassword pass");
}

// A network failure takes over the screen when a submit came before it. The first call therefore
// leaves the sign-in form in place, and the same call after the press replaces it.
TEST_F(AccountController, NetworkFailureScreenOnlyAfterASubmit) {
    ui->showSignInView();
    ui->showNetworkFailureView();
    EXPECT_EQ(ui->zarventView().get(), ui->signInView().get());
    EXPECT_FALSE(ui->signInView()->isHidden());

    SSignInView& v = *ui->signInView();
    v.emailTextField->setText("a@b.c");
    v.passwordTextField->setText("pw");
    v.signInButton->press();
    ui->showNetworkFailureView();
    // The cast proves which screen is current: it gives null for any other type, and the assertion
    // then ends the test before failure is used.
    SNetworkFailureView* failure = dynamic_cast<SNetworkFailureView*>(ui->zarventView().get());
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(v.isHidden());
    failure->backButton->press();
    EXPECT_EQ(listener.calls.back(), "action 0");
}

// Each date part is judged on its own: with 5 and 1990 given, the month alone turns to the error
// image, yet that one gap holds back the whole report.
TEST_F(AccountController, PageOneWithoutAMonthMarksItAndSendsNothing) {
    fillPage1("   5", "", "   1990");
    SRegisterView1& v = *ui->registerView1();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(v.monthTextField->background(), "frostel_datemonthyear_button_error");
    EXPECT_EQ(v.dayTextField->background(), "frostel_datemonthyear_button");
    EXPECT_EQ(v.yearTextField->background(), "frostel_datemonthyear_button");

    // An open picker holds the page back too, and the press closes it.
    v.monthTextField->setText("   Apr");
    // From here it takes two presses: the first closes the picker, the second sends 5.4.1990,
    // "Apr" being month 4.
    v.dayFieldPicker->setHidden(false);
    v.continueButton->press();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(v.dayFieldPicker->isHidden());
    v.continueButton->press();
    EXPECT_EQ(listener.calls, Calls({"register ||5.4.1990|"}));

    // The question button reads the date first; a text that is no month keeps the month.
    v.dayTextField->setText("   7");
    // The day moves on to 7 while month 4 stays from the last valid read, which is why the
    // reopened page shows "Apr" again.
    v.monthTextField->setText("   Smarch");
    v.questionButton->press();
    EXPECT_EQ(listener.calls.back(), "action 0");
    ui->showRegisterView1();
    EXPECT_EQ(ui->registerView1()->dayTextField->text(), "   7");
    EXPECT_EQ(ui->registerView1()->monthTextField->text(), "   Apr");
}

// A submit that passes the local checks hides the page, so a server error has to bring it back.
// The code passed in selects the text: 2 for an address already registered, 3 for one not found.
TEST_F(AccountController, EmailTakenAfterASubmitOnPageTwo) {
    ui->showRegisterView2();
    SRegisterView2& v = *ui->registerView2();
    v.emailTextField->setText("taken@b.c");
    v.passwordTextField->setText("12345678");
    v.registerButton->press();
    ASSERT_EQ(listener.calls.size(), 1u);

    ui->showEmailError(2);
    EXPECT_FALSE(v.isHidden()) << "the page the submit hid shows its error";
    EXPECT_FALSE(v.emailErrorButton->isHidden());
    EXPECT_FALSE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "This email address has already been registered");
    const platform::Rect button = SUtils::frameIn(*v.emailErrorButton, &v);
    // The popup overlaps the button by two points: a button at y 40 with height 24 would put it at
    // 62.
    EXPECT_EQ(v.emailErrorPopup->frame().y, button.y + button.height - 2) << "under the email field's button";
    expectImages(*v.emailTextField, *v.emailTextFieldLeft, *v.emailTextFieldRight, true);

    // Without a submit only the button shows; the popup waits for a tap.
    v.emailTextField->typeText("other@b.c");
    ui->showEmailError(3);
    EXPECT_FALSE(v.emailErrorButton->isHidden());
    EXPECT_TRUE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "Email address not found");
}

// One submit opens one popup. The password error uses it up, so the email error that follows shows
// its button and keeps the popup closed until a tap.
TEST_F(AccountController, ServerErrorsOnTheSignInScreen) {
    ui->showSignInView();
    SSignInView& v = *ui->signInView();
    v.emailTextField->setText("a@b.c");
    // Nine characters, so the remembered error reads "Wrong password" after the rebuild; below
    // eight, the minimum-length text would stand there instead.
    v.passwordTextField->setText("password1");
    v.signInButton->press();
    ui->showPasswordError();
    EXPECT_FALSE(v.passwordErrorPopup->isHidden());
    EXPECT_EQ(v.passwordErrorPopup->text(), "Wrong password");
    expectImages(*v.passwordTextField, *v.passwordTextFieldleftbox, *v.passwordTextFieldrightbox, true);

    ui->showEmailError(7);  // no submit pending any more: the button only
    EXPECT_FALSE(v.emailErrorButton->isHidden());
    EXPECT_TRUE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "Please enter a valid email address");
    // Both errors have to come back with their texts on the reopened form, so they must be kept
    // outside the screen object.
    ui->showSignInView();
    SSignInView& again = *ui->signInView();
    EXPECT_FALSE(again.emailErrorButton->isHidden());
    EXPECT_EQ(again.emailErrorPopup->text(), "Please enter a valid email address");
    EXPECT_EQ(again.passwordErrorPopup->text(), "Wrong password") << "8 characters or more";
}

// Follows a reset request through its local checks, then the two remembered addresses: sending a
// reset clears the general one and keeps its own, and opening the sign-in form clears the reset
// one.
TEST_F(AccountController, PasswordResetRequest) {
    ui->showForgotPasswordView();
    SForgotPasswordView& v = *ui->forgotPasswordView();
    v.sendRequestButton->press();
    EXPECT_EQ(v.emailErrorPopup->text(), "Please enter your email address");
    // Three spaces are not an empty text, so they get past that check and fail as an invalid
    // address.
    v.emailTextField->setText("   ");
    v.sendRequestButton->press();
    EXPECT_EQ(v.emailErrorPopup->text(), "Please enter a valid email address");
    // setText does not count as an edit, so the old error stays and blocks even a valid address;
    // typeText with the same address clears it.
    v.emailTextField->setText("a@b.c");
    v.sendRequestButton->press();
    EXPECT_TRUE(listener.calls.empty()) << "refused while the error button shows";
    v.emailTextField->typeText("a@b.c");  // the edit clears the error
    v.sendRequestButton->press();
    EXPECT_EQ(listener.calls, Calls({"newPassword a@b.c"}));
    EXPECT_EQ(ui->viewAddress(), "") << "a reset request forgets the typed address";
    EXPECT_EQ(ui->forgotPasswordViewAddress(), "a@b.c");

    // The reset request counts as a submit, so this error opens its popup at once.
    ui->showEmailError(3);
    EXPECT_FALSE(v.emailErrorPopup->isHidden());
    EXPECT_EQ(v.emailErrorPopup->text(), "Email address not found");
    ui->showForgotPasswordView();
    EXPECT_EQ(ui->forgotPasswordView()->emailTextField->text(), "a@b.c");
    ui->showSignInView();
    EXPECT_EQ(ui->forgotPasswordViewAddress(), "") << "the sign-in form forgets the reset address";
}

// Gaining focus moves the screen to y - 50 and losing it moves the screen back to y. Focus, return
// and return again give four slides, with targets y - 50, y, y - 50 and y, because the email field
// resigns before the password field takes over.
TEST_F(AccountController, KeyboardSlidesTheScreenFiftyPoints) {
    ui->showSignInView();
    SSignInView& v = *ui->signInView();
    const float y = v.frame().y;
    v.emailTextField->becomeFirstResponder();
    EXPECT_EQ(v.frame().y, y - 50);
    v.emailTextField->pressReturn();  // down for the email field, up for the password field
    v.passwordTextField->pressReturn();
    EXPECT_EQ(v.frame().y, y);
    ASSERT_EQ(ui->keyboardSlides().size(), 4u);
    EXPECT_EQ(ui->keyboardSlides()[0].targetY, y - 50);
    EXPECT_FLOAT_EQ(ui->keyboardSlides()[0].duration, 0.3f);
    EXPECT_EQ(ui->keyboardSlides()[3].targetY, y);

    ui->hideView();
    // The slide count stays at four: on a hidden screen the field loses focus again at once and no
    // slide is recorded.
    v.emailTextField->becomeFirstResponder();  // a hidden screen only closes keyboards
    EXPECT_FALSE(v.emailTextField->isFirstResponder());
    EXPECT_EQ(v.frame().y, y);
    EXPECT_EQ(ui->keyboardSlides().size(), 4u);
}

TEST_F(AccountController, ConfirmationAndInformationScreens) {
    ui->showRegisterView2();
    ui->registerView2()->emailTextField->setText("me@b.c");
    ui->registerView2()->passwordTextField->setText("12345678");
    ui->registerView2()->registerButton->press();
    listener.calls.clear();

    ui->showRegisterAccountSuccessView();
    auto* thanks = dynamic_cast<SThanksForRegisteringView*>(ui->zarventView().get());
    ASSERT_NE(thanks, nullptr);
    EXPECT_EQ(thanks->registrationEmail->text(), "me@b.c");
    EXPECT_EQ(thanks->registrationEmail->textColor(), "red");
    thanks->okButton->press();
    ui->showAccountNotVerifiedView();
    auto* verify = dynamic_cast<SAccountNotVerifiedView*>(ui->zarventView().get());
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->verificationEmail->text(), "me@b.c");
    verify->okButton->press();
    EXPECT_EQ(listener.calls, Calls({"action 2", "action 2"}));

    // Page 4 is the fallback case: a number without its own content gives an empty image and text
    // but keeps the next button. Page 11 is the one row that expects the ok button.
    struct Page {
        int page;
        const char* image;
        const char* text;
    } pages[] = {{9, "save_online", "Save scores, stars and achievements online!"},
                 {10, "td_help_sync", "Continue playing on another device!"},
                 {11, "powerup_help", "Use the same characters and credits on your iPhone, iPod touch and iPad!"},
                 {4, "", ""}};
    for (const Page& p : pages) {
        ui->showTutorialView(p.page);
        auto* info = dynamic_cast<SInfoView*>(ui->zarventView().get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->imageView->image(), p.image) << p.page;
        EXPECT_EQ(info->label->text(), p.text) << p.page;
        EXPECT_EQ(info->nextButton->image(), p.page == 11 ? "button_ok" : "button_next") << p.page;
    }
    ui->showProgressView();
    // Being the last child puts the progress view above the screen that is already showing.
    EXPECT_EQ(window_->rootViewController()->view()->children().back().get(), ui->progressView().get());
    ui->hideProgressView();
    EXPECT_TRUE(ui->progressView()->isHidden());
}

// Holds its own reference to the screen, so the fields and buttons stay usable after the
// controller is gone. Their callbacks must then do nothing rather than reach into the destroyed
// controller.
TEST_F(AccountController, ScreensOutliveTheControllerSafely) {
    ui->showSignInView();
    lang::Ptr<SSignInView> v = ui->signInView();
    v->emailTextField->typeText("a@b.c");  // a check is pending
    v->emailTextField->becomeFirstResponder();
    ui.reset();
    EXPECT_TRUE(v->isHidden()) << "the controller hides its view as it goes";
    EXPECT_FALSE(v->emailTextField->isFirstResponder());
    // Fills in the form and makes it visible again, so that neither an empty field nor a hidden
    // screen can be the reason why the press sends nothing.
    v->emailTextField->setText("a@b.c");
    v->passwordTextField->setText("pw");
    v->signInButton->setHidden(false);
    v->setHidden(false);
    v->signInButton->press();
    v->emailTextField->typeText("x");
    // Three seconds exceed the two-second wait, so both the check pending before the reset and one
    // started by the last edit would have shown up by now.
    pumpSeconds(3.0);
    EXPECT_TRUE(listener.calls.empty());
}

}  // namespace
