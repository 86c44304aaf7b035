// The screens built from the bundle's layout files: localised texts and their
// fallbacks, fonts, month and year lists, the date pickers, the terms links, the
// language-dependent terms box, popups under taps and the progress dots.
#include <account/AccountTexts.h>
#include <account/SForgotPasswordView.h>
#include <account/SInfoView.h>
#include <account/SProgressView.h>
#include <account/SRegisterView1.h>
#include <account/SRegisterView2.h>
#include <account/SSignInView.h>
#include <account/SThanksForRegisteringView.h>

#include "AccountFixture.h"

namespace {

using namespace qvs::account;
using accounttest::AccountFixture;

// Builds the account screens through their static factories, works them with taps, return keys,
// picker choices and pumped time, and checks the state of their widgets. The fixture supplies what
// the tests share: the strings file, the language, the wall clock, the bundle folder and the list
// of opened pages. A test that changes the language, device or date does so first and then builds
// a new screen to see the effect. Taps enter through tapAt at a point from centreOf, so they pass
// through the screen's own choice of target instead of going straight to a widget.
class AccountScreens : public AccountFixture {};

TEST_F(AccountScreens, TextsFromTheStringsFileElseTheirFallbacks) {
    // Only two ids are given a text, so the other texts checked below must come from their
    // fallbacks.
    writeStrings("en", "\"wexel_id_sign_in\" = \"LOG ON\";\n\"wexel_id_month_jan\" = \"January\";\n");
    lang::Ptr<SSignInView> v = SSignInView::signInView();
    EXPECT_EQ(v->signInButton->title(), "LOG ON");
    EXPECT_EQ(v->emailTextField->placeholder(), "Email");
    EXPECT_EQ(v->passwordTextField->placeholder(), "Password");
    EXPECT_EQ(v->forgotPasswordLabel->text(), "Forgot your password?");

    const std::vector<std::string> months = SUtils::monthArray();
    // The fallback works for each id by itself: the file's "January" stands in one list with
    // eleven short fallback names.
    const std::vector<std::string> expected = {"January", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul",     "Aug", "Sep", "Oct", "Nov", "Dec"};
    EXPECT_EQ(months, expected);

    lang::Ptr<SRegisterView1> p1 = SRegisterView1::registerView1();
    // The leading space belongs to the text here and in the next two checks, and the comparison is
    // exact.
    EXPECT_EQ(p1->dayTextField->placeholder(), " Day");
    EXPECT_EQ(p1->andLabel->text(), " and");
    EXPECT_EQ(p1->privacyPolicyLabel->text(), " Privacy Policy.");
    EXPECT_EQ(p1->monthList(), expected);
    EXPECT_EQ(AccountTexts::text("wexel_id_email_taken"), "This email address has already been registered");
}

TEST_F(AccountScreens, FontsByRoleKeepTheLayoutSizesAndPhonesCentre) {
    lang::Ptr<SSignInView> v = SSignInView::signInView();
    EXPECT_EQ(v->signInButton->titleFont(), (Font{"OpenSans-CondensedBold", 20}));
    EXPECT_EQ(v->forgotPasswordLabel->font(), (Font{"OpenSans", 12}));
    EXPECT_EQ(v->emailTextField->font(), (Font{"OpenSans", 14}));
    EXPECT_EQ(v->frame().x, 84) << "(568 - 400) / 2 on a phone";
    // "Forgot your password?" has 21 characters, counted as 6 wide each, so the label is expected
    // to be 126 wide whatever width the layout gave it.
    EXPECT_FLOAT_EQ(v->forgotPasswordLabel->frame().width, 21 * 6) << "the exact width of its text";
    EXPECT_TRUE(v->emailTextField->rightViewAlways());
    // Compares the pointers: the right view must be the very padding view the screen holds, not an
    // equal one.
    EXPECT_EQ(v->emailTextField->rightView().get(), v->emailRightPadding.get());

    lang::Ptr<SThanksForRegisteringView> t = SThanksForRegisteringView::thanksForRegisteringView();
    EXPECT_EQ(t->okButton->highlightedImage(), "button_ok_down");
    EXPECT_EQ(t->ThanksForRegisteringLabel->font().name, "OpenSans-CondensedBold");
    EXPECT_EQ(t->emailSentLabel->font().name, "OpenSans");

    lang::Ptr<SRegisterView2> p2 = SRegisterView2::registerView2();
    EXPECT_TRUE(p2->emailTextField->adjustsFontSizeToFitWidth());
    EXPECT_EQ(p2->passwordTooltipPopup->text(), "Password must contain at least 8 characters");
    EXPECT_TRUE(p2->passwordTooltipPopup->isHidden());

    // Switched only after the phone checks. The sign-in view is then built anew, because v was
    // placed under the phone profile.
    platform::setCurrentDevice(platform::DeviceProfile::tablet());
    EXPECT_EQ(SSignInView::signInView()->frame().x, 0) << "a pad keeps the layout's frame";
}

TEST_F(AccountScreens, YearListEndsWithTheCurrentYearOnNewYearsDay) {
    lang::Ptr<SRegisterView1> v = SRegisterView1::registerView1();
    // Both ends count, so 1900 to 2027 makes 128 entries, and the row selected for the current
    // year is 127.
    ASSERT_EQ(v->yearList().size(), 2027u - 1900u + 1u);
    EXPECT_EQ(v->yearList().front(), "1900");
    EXPECT_EQ(v->yearList().back(), "2027");
    EXPECT_EQ(v->dayList().size(), 31u);
    EXPECT_EQ(v->dayList().back(), "31");
    EXPECT_EQ(v->yearFieldPicker->selectedRow(), static_cast<int>(v->yearList().size()) - 1);
    // Rows count from 0, so 1 January is row 0 in both the day and the month list.
    EXPECT_EQ(v->dayFieldPicker->selectedRow(), 0);
    EXPECT_EQ(v->monthFieldPicker->selectedRow(), 0);
    EXPECT_EQ(v->dayFieldPicker->cornerRadius(), 5);
    EXPECT_FLOAT_EQ(v->dayFieldPicker->backgroundAlpha(), 0.98f);

    // One day of 86400 seconds back crosses the year's end. The new screen's year list stops at
    // 2026, day 31 is row 30 and December is row 11.
    wall_.setSeconds(accounttest::NEW_YEARS_DAY_2027 - 86400);  // 31 December 2026
    lang::Ptr<SRegisterView1> before = SRegisterView1::registerView1();
    EXPECT_EQ(before->yearList().back(), "2026");
    EXPECT_EQ(before->dayFieldPicker->selectedRow(), 30);
    EXPECT_EQ(before->monthFieldPicker->selectedRow(), 11);
}

TEST_F(AccountScreens, DayFieldTwiceOpensThenClosesItsPicker) {
    lang::Ptr<SRegisterView1> v = SRegisterView1::registerView1();
    float x, y;
    // The field's centre in the screen's coordinates is kept in x and y, so that the later taps
    // hit the same spot.
    centreOf(*v->dayTextField, *v, x, y);

    v->tapAt(x, y);
    EXPECT_FALSE(v->dayFieldPicker->isHidden());
    EXPECT_EQ(v->dayTextField->background(), "frostel_datemonthyear_button_up");
    EXPECT_EQ(v->dayFieldPicker->selectedRow(), 0) << "an empty field starts on today";
    EXPECT_FALSE(v->dayFieldPicker->lastMoveAnimated());
    // Row 14 is day 15. The field's text is the chosen entry behind three spaces.
    ASSERT_TRUE(v->dayFieldPicker->chooseRow(14));
    EXPECT_EQ(v->dayTextField->text(), "   15") << "a chosen row is written at once";

    // A second tap on the same field only closes the picker: the chosen text stays and the normal
    // background returns.
    v->tapAt(x, y);
    EXPECT_TRUE(v->dayFieldPicker->isHidden());
    EXPECT_EQ(v->dayTextField->text(), "   15");
    EXPECT_EQ(v->dayTextField->background(), "frostel_datemonthyear_button");

    // Opening again starts on the field's value; opening another closes this one.
    v->dayTextField->setText("   22");
    v->tapAt(x, y);
    // Row 21 is day 22, so the field's text is matched to the list in spite of its leading spaces.
    EXPECT_EQ(v->dayFieldPicker->selectedRow(), 21);
    float mx, my;
    centreOf(*v->monthTextField, *v, mx, my);
    // One tap does both steps: it closes the day picker, with its field's background restored, and
    // opens the month picker.
    v->tapAt(mx, my);
    EXPECT_TRUE(v->dayFieldPicker->isHidden());
    EXPECT_FALSE(v->monthFieldPicker->isHidden());
    EXPECT_EQ(v->dayTextField->background(), "frostel_datemonthyear_button");
    v->monthFieldPicker->chooseRow(2);
    EXPECT_EQ(v->monthTextField->text(), "   Mar");

    // A value outside the list (typed or damaged) starts the picker on today.
    v->tapAt(0, 0);
    // 1850 lies before the list's first year, 1900, so no row matches and the picker falls back to
    // the current year.
    v->yearTextField->setText("   1850");
    centreOf(*v->yearTextField, *v, x, y);
    v->tapAt(x, y);
    EXPECT_EQ(v->yearFieldPicker->selectedText(), "2027");
}

TEST_F(AccountScreens, TermsAndPrivacyOpenOnlyWhileNoPickerIsOpen) {
    lang::Ptr<SRegisterView1> v = SRegisterView1::registerView1();
    float tx, ty, mx, my, px, py;
    centreOf(*v->eulaLabel, *v, tx, ty);
    centreOf(*v->monthTextField, *v, mx, my);
    centreOf(*v->privacyPolicyLabel, *v, px, py);

    // A picker has to be open first, since the next tap on the terms label checks that it is spent
    // on closing the picker and opens no page.
    v->tapAt(mx, my);
    ASSERT_FALSE(v->monthFieldPicker->isHidden());
    v->tapAt(tx, ty);
    EXPECT_TRUE(urls_.opened.empty()) << "refused while a picker is open";
    EXPECT_TRUE(v->monthFieldPicker->isHidden()) << "the tap closes the picker";
    EXPECT_EQ(v->monthTextField->background(), "frostel_datemonthyear_button");

    // The same point works now that no picker is open. The list below is in tap order, terms
    // before privacy.
    v->tapAt(tx, ty);
    v->tapAt(px, py);
    const std::vector<std::string> pages = {"https://www.example.com/eula", "https://www.example.com/privacy"};
    EXPECT_EQ(urls_.opened, pages);

    // The screen was built before the variable is set, so this also shows that the site is read at
    // the time of the tap. The variable is removed right after that tap, so that it does not reach
    // later tests.
    setenv(SRegisterView1::WEB_SITE_VARIABLE, "https://site.test", 1);
    v->tapAt(tx, ty);
    unsetenv(SRegisterView1::WEB_SITE_VARIABLE);
    EXPECT_EQ(urls_.opened.back(), "https://site.test/eula");
}

TEST_F(AccountScreens, TermsBoxLaysOutInTwoRowsAndDoublesForRussian) {
    lang::Ptr<SRegisterView1> en = SRegisterView1::registerView1();
    // The box is reached as the parent of one of its labels.
    platform::View* box = en->eulaLabel->parent();
    ASSERT_NE(box, nullptr);
    // The English height is the measure for the other languages below.
    const float height = box->frame().height;
    // "By registering, you are agreeing to our" and "Terms of Service" fill the
    // first row; " and" and " Privacy Policy." go below.
    EXPECT_EQ(en->tosLabel->frame().y, 0);
    EXPECT_EQ(en->eulaLabel->frame().y, 0);
    // " and" starts exactly one label height down and at the left edge of the first label, which
    // makes it the start of the second row.
    EXPECT_EQ(en->andLabel->frame().y, en->tosLabel->frame().height);
    EXPECT_EQ(en->andLabel->frame().x, en->tosLabel->frame().x);

    useLanguage("ru");
    lang::Ptr<SRegisterView1> ru = SRegisterView1::registerView1();
    EXPECT_EQ(ru->eulaLabel->parent()->frame().height, 2 * height);
    // A second language other than English keeps the single height, so the doubling is tied to
    // Russian and not to every translation.
    useLanguage("uk");
    EXPECT_EQ(SRegisterView1::registerView1()->eulaLabel->parent()->frame().height, height);
}

TEST_F(AccountScreens, TapsToggleThePopupOfTheErrorButtonUnderThem) {
    lang::Ptr<SRegisterView2> v = SRegisterView2::registerView2();
    float ex, ey, tx, ty;
    centreOf(*v->emailErrorButton, *v, ex, ey);
    centreOf(*v->passwordTooltipButton, *v, tx, ty);

    v->tapAt(ex, ey);
    EXPECT_TRUE(v->emailErrorPopup->isHidden()) << "a hidden error button takes no tap";
    v->tapAt(tx, ty);
    EXPECT_FALSE(v->passwordTooltipPopup->isHidden());
    // With the button shown, the tap on it has three effects at once: the open tooltip closes, the
    // button's own popup opens and the email field loses the focus.
    v->emailErrorButton->setHidden(false);
    v->emailTextField->becomeFirstResponder();
    v->tapAt(ex, ey);
    EXPECT_TRUE(v->passwordTooltipPopup->isHidden());
    EXPECT_FALSE(v->emailErrorPopup->isHidden());
    EXPECT_FALSE(v->emailTextField->isFirstResponder()) << "the tap closes the keyboard";
    // press runs the button's action without a tap position. It must lead to the same toggle as
    // tapAt, so the popup opened before closes.
    ASSERT_TRUE(v->emailErrorButton->press());
    EXPECT_TRUE(v->emailErrorPopup->isHidden()) << "the button's own action toggles";

    // Sets the starting point, no error and an open tooltip, so that the tooltip can only be
    // hidden by the call that shows the error.
    v->setPasswordErrorVisible(false);
    v->passwordTooltipPopup->setHidden(false);
    v->setPasswordErrorVisible(true);
    EXPECT_TRUE(v->passwordTooltipPopup->isHidden()) << "the password error replaces the tooltip";

    lang::Ptr<SForgotPasswordView> f = SForgotPasswordView::forgotPasswordView();
    EXPECT_EQ(f->emailTextField->returnKey(), TextField::RETURN_DONE);
    // The error button is shown by hand so that the tap can land on it. ex and ey are worked out
    // again because this is another screen.
    f->emailErrorButton->setHidden(false);
    f->setEmailErrorText("Please enter a valid email address");
    centreOf(*f->emailErrorButton, *f, ex, ey);
    f->tapAt(ex, ey);
    EXPECT_FALSE(f->emailErrorPopup->isHidden());
    // A tap away from the button closes the popup too.
    f->tapAt(1, 1);
    EXPECT_TRUE(f->emailErrorPopup->isHidden());
}

TEST_F(AccountScreens, ReturnKeysMoveFromEmailToPasswordThenClose) {
    lang::Ptr<SSignInView> v = SSignInView::signInView();
    v->emailTextField->becomeFirstResponder();
    v->emailTextField->pressReturn();
    EXPECT_FALSE(v->emailTextField->isFirstResponder());
    EXPECT_TRUE(v->passwordTextField->isFirstResponder());
    // The password is the last field, so Return gives up the focus without passing it on.
    v->passwordTextField->pressReturn();
    EXPECT_FALSE(v->passwordTextField->isFirstResponder());
}

TEST_F(AccountScreens, ProgressDotsCycleEveryPointSixSecondsWhileTheViewLives) {
    lang::Ptr<SProgressView> v = SProgressView::progressView();
    // Looked at in the middle of each step; 10 ms frames keep the frame rounding
    // of the restarted timer well below half a step over the whole run.
    pumpSeconds(0.3, 10);
    // The first sample is taken at 0.3 s and the others follow 0.6 s apart, up to 4.5 s. Six
    // images fill 3.6 s, so the seventh sample, at 3.9 s, shows dot-1 again.
    std::vector<std::string> seen = {v->progressImageView->image()};
    for (int i = 0; i < 7; ++i) {
        pumpSeconds(0.6, 10);
        seen.push_back(v->progressImageView->image());
    }
    const std::vector<std::string> expected = {"dot-1", "dot-2", "dot-3", "dot-4",
                                               "dot-5", "dot-6", "dot-1", "dot-2"};
    EXPECT_EQ(seen, expected);
    // A reference of its own keeps the image view alive after the screen is released, so its image
    // can still be read.
    lang::Ptr<ImageView> image = v->progressImageView;
    v = nullptr;  // the timer goes with the view
    // Two seconds cover more than three steps, enough for a timer left running to change the
    // image.
    pumpSeconds(2.0, 10);
    EXPECT_EQ(image->image(), "dot-2");
}

TEST_F(AccountScreens, ALayoutWithoutAPropertyIsRefusedByName) {
    // The replaced file is a valid layout, but its imageView is a label. A name alone is not
    // enough: the widget must also have the type the screen asks for.
    iotest::writeFile(bundle_ / "SInfoView.json",
                      "{\"class\": \"SInfoView\", \"frame\": [0, 0, 10, 10], \"views\": ["
                      "{\"type\": \"button\", \"name\": \"nextButton\", \"frame\": [0, 0, 1, 1]},"
                      "{\"type\": \"label\", \"name\": \"imageView\", \"frame\": [0, 0, 1, 1]}]}");
    EXPECT_EQ(iotest::errorOf<qvs::Exception>([] { SInfoView::infoView(); }),
              "Screen layout SInfoView has no imageView named imageView");
    // Without the file the refusal comes earlier, from reading, and the message names the file
    // with its extension instead of the screen.
    unlink((bundle_ / "SInfoView.json").c_str());
    EXPECT_EQ(iotest::errorOf<qvs::Exception>([] { SInfoView::infoView(); }),
              "Screen layout SInfoView.json cannot be read");
}

}  // namespace
