// User-default reads, the launcher with its application check and e-mail
// composer, the application version, and the missing rating prompt.
#include <gtest/gtest.h>

#include <pf/AppSettings.h>
#include <pf/AppVersion.h>
#include <pf/Launcher.h>
#include <pf/RatingPrompt.h>

#include "PfTestFixture.h"

namespace {

using Services = pftest::PfTest;

// Keeps the result codes in arrival order, so a test can check the latest one and also count them;
// a report too many shows up as an extra entry.
struct MailResults : pf::LauncherDelegate {
    void onMailComposeFinished(int result) override { results.push_back(result); }
    std::vector<int> results;
};

}  // namespace

// One settings object is built before the file exists and is then asked again after the file is
// written. The second answers must differ, so neither the constructor nor an earlier read may
// cache what it found.
TEST_F(Services, AppSettingsSeesTheFileEachTime) {
    pf::AppSettings settings;
    EXPECT_FALSE(settings.hasKey("notifications"));
    // A missing key reads as false, the same answer as a stored false; hasKey is what tells the
    // two apart, as the checks after the write show.
    EXPECT_FALSE(settings.getBool("notifications"));
    iotest::writeFile(dir / "UserDefaults.json", R"({"notifications": false, "notificationsSound": true})");
    EXPECT_TRUE(settings.hasKey("notifications"));
    EXPECT_FALSE(settings.getBool("notifications"));
    EXPECT_TRUE(settings.getBool("notificationsSound"));
}

TEST_F(Services, CanOpenApplicationBuildsTheOpenURL) {
    pf::Launcher launcher;
    platform::UrlLauncher::addOpenableURL("game-hd://open");
    platform::UrlLauncher::addOpenableURL("other://open");
    EXPECT_TRUE(launcher.canOpenApplication("game", "hd"));
    EXPECT_FALSE(launcher.canOpenApplication("game", ""));
    EXPECT_TRUE(launcher.canOpenApplication("other", ""));
    EXPECT_FALSE(launcher.canOpenApplication("other", "hd"));
    EXPECT_FALSE(launcher.canOpenApplication("missing", ""));
}

TEST_F(Services, OpenURLGoesToTheSystemAndRefusesOptions) {
    pf::Launcher launcher;
    // The two bytes are one UTF-8 letter. They have to reach the system as they are, without
    // percent encoding, which the comparison with launched.opened checks.
    EXPECT_TRUE(launcher.openURL("https://example.org/\xc3\xa9"));
    iotest::LogCapture log;
    // Text with leading dashes could be taken as an option by a program that receives it, so it is
    // refused with false and must not appear in launched.opened.
    EXPECT_FALSE(launcher.openURL("--version"));
    EXPECT_EQ((std::vector<std::string>{"https://example.org/\xc3\xa9"}), launched.opened);
}

TEST_F(Services, MailComposerReportsHowItEnded) {
    showWindow();
    pf::Launcher launcher;
    MailResults delegate;
    launcher.emailer()->setDelegate(&delegate);

    // Off by default: nothing is shown and nothing reported.
    launcher.emailer()->sendEmail("a@example.org", "Hi", "<b>x</b>", root.get());
    EXPECT_EQ(nullptr, root->presentedViewController());

    platform::MailComposeViewController::setMailAvailable(true);
    // The error flag outranks the result: SENT with an error is MAIL_ERROR. Without an error SENT
    // alone counts as success, and even FAILED becomes MAIL_OTHER.
    struct Case {
        platform::MailComposeViewController::Result result;
        bool error;
        int expected;
    } cases[] = {{platform::MailComposeViewController::RESULT_SENT, false, pf::LauncherDelegate::MAIL_SENT},
                 {platform::MailComposeViewController::RESULT_SENT, true, pf::LauncherDelegate::MAIL_ERROR},
                 {platform::MailComposeViewController::RESULT_FAILED, true, pf::LauncherDelegate::MAIL_ERROR},
                 {platform::MailComposeViewController::RESULT_FAILED, false, pf::LauncherDelegate::MAIL_OTHER},
                 {platform::MailComposeViewController::RESULT_CANCELLED, false, pf::LauncherDelegate::MAIL_OTHER},
                 {platform::MailComposeViewController::RESULT_SAVED, false, pf::LauncherDelegate::MAIL_OTHER}};
    // The same launcher and delegate serve all six rounds, so each finish must leave the emailer
    // ready for another message.
    for (const Case& c : cases) {
        launcher.emailer()->sendEmail("a@example.org", "Hi", "<b>x</b>", root.get());
        auto* composer = dynamic_cast<platform::MailComposeViewController*>(root->presentedViewController());
        ASSERT_NE(nullptr, composer);
        EXPECT_EQ((std::vector<std::string>{"a@example.org"}), composer->toRecipients());
        EXPECT_EQ("Hi", composer->subject());
        EXPECT_EQ("<b>x</b>", composer->messageBody());
        EXPECT_TRUE(composer->isHTML());
        // No events are pumped here: finish has to dismiss the composer and report to the delegate
        // before it returns.
        composer->finish(c.result, c.error);
        EXPECT_EQ(nullptr, root->presentedViewController());
        EXPECT_EQ(c.expected, delegate.results.back());
    }
    // One report for each of the six cases. A report from the send made while mail was unavailable
    // would make it seven.
    EXPECT_EQ(6u, delegate.results.size());
    const auto& r = platform::presentationRecords();
    // Six rounds of one PRESENT and one DISMISS make twelve; the send made while mail was
    // unavailable adds no record.
    ASSERT_EQ(12u, r.size());
    EXPECT_EQ(platform::PresentationRecord::PRESENT, r[0].action);
    EXPECT_EQ("MailComposeViewController", r[0].presented);
    EXPECT_EQ(platform::PresentationRecord::DISMISS, r[1].action);
}

// The inner scope destroys the launcher while the root still shows its composer. The delegate
// lives on outside, so an empty list means the report was dropped, not that its receiver had gone.
TEST_F(Services, ComposerOutlivingItsLauncherReportsNothing) {
    showWindow();
    platform::MailComposeViewController::setMailAvailable(true);
    MailResults delegate;
    {
        pf::Launcher launcher;
        launcher.emailer()->setDelegate(&delegate);
        launcher.emailer()->sendEmail("a@example.org", "s", "b", root.get());
    }
    auto* composer = dynamic_cast<platform::MailComposeViewController*>(root->presentedViewController());
    ASSERT_NE(nullptr, composer);
    // The composer finishes after its launcher is destroyed, so this must not reach back into the
    // launcher or its emailer.
    composer->finish(platform::MailComposeViewController::RESULT_SENT, false);
    EXPECT_TRUE(delegate.results.empty());
}

TEST_F(Services, AppVersionComesFromTheBundleInfo) {
    // Availability does not depend on the file: it is true while Info.json is still absent, and
    // the version is then an empty string rather than an error.
    EXPECT_TRUE(pf::isAppVersionAvailable());
    EXPECT_EQ("", pf::getAppVersion());
    ASSERT_EQ(0, ::mkdir((dir / "bundle").c_str(), 0700));
    iotest::writeFile(dir / "bundle/Info.json", R"({"CFBundleShortVersionString": "2.3.1"})");
    // The earlier empty answer must not have been remembered; the version is read again once the
    // file is there.
    EXPECT_EQ("2.3.1", pf::getAppVersion());
}

TEST(RatingPrompt, UnsupportedAndHarmless) {
    EXPECT_FALSE(pf::isSystemRatingPromptSupported());
    // This test uses no fixture and the records are global, so it clears them itself; entries left
    // by an earlier test would fail the check below.
    platform::clearPresentationRecords();
    pf::showSystemRatingPrompt();
    EXPECT_TRUE(platform::presentationRecords().empty());
}
