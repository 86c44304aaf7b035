// The erasure dialog: locale resolution against the shipped texts, the texts and
// date of the alert, initialize's outcomes, and the cancel with its outcomes
// (the refusal remembered, a failure told to the player).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <core/Application.h>
#include <privacy/ErasureDialog.h>
#include <privacy/detail/ErasureTexts.h>
#include <privacy/test/PrivacyFixture.h>

namespace {

using privacytest::CANCEL;
using privacytest::ERASURE;
using qvs::ErasureDialog;

// Milliseconds, as the server keeps it; a whole second, so dividing by 1000 loses nothing.
const int64_t WHEN_MS = 4102444800000LL;  // 2100-01-01 00:00 UTC

// Underscores count as hyphens, then parts are cut from the end until a name matches: zh_Hant_TW
// tries zh-Hant-TW, zh-Hant, then zh, so the longest available name wins. Case matters (PT_br
// finds nothing), and a short name is never lengthened: en does not find en-US. No match gives an
// empty string.
TEST(ErasureLocale, ShortensAtHyphensOnly) {
    // The table below holds pointers to these lists, so they must live as long as it does.
    const std::vector<std::string> both{"pt-BR", "pt"}, pt{"pt"}, us{"en-US"}, zh{"zh"}, hant{"zh-Hant", "zh"};
    const struct {
        const char* candidate;
        const std::vector<std::string>* available;
        const char* resolved;
    } cases[] = {{"pt_BR", &both, "pt-BR"},   {"pt_BR", &pt, "pt"},        {"pt_BR", &us, ""},
                 {"en", &us, ""},             {"en_US", &us, "en-US"},     {"zh_Hant_TW", &zh, "zh"},
                 {"zh_Hant_TW", &hant, "zh-Hant"}, {"PT_br", &both, ""},   {"", &both, ""},
                 {"pt-BR-x", &both, "pt-BR"}};
    for (const auto& c : cases)
        EXPECT_EQ(qvs::detail::resolveErasureLocale(c.candidate, *c.available), c.resolved) << c.candidate;
}

class ErasureDialogs : public privacytest::PrivacyFixture {
protected:
    struct Init {
        int calls = 0;
        bool ok = false;
        int code = -1;
        std::string message;
    };
    // Both callbacks write to the local r, so the wait and the settle must come before the return;
    // settling also exposes a second report.
    Init initialize(ErasureDialog& dialog) {
        Init r;
        dialog.initialize(
            [&r] {
                ++r.calls;
                r.ok = true;
            },
            [&r](ErasureDialog::ErrorCode c, const std::string& m) {
                ++r.calls;
                r.code = c;
                r.message = m;
            });
        EXPECT_TRUE(pumpUntil([&] { return r.calls > 0; }));
        settle();
        EXPECT_EQ(r.calls, 1);
        return r;
    }
    // Initializes against a scheduled erasure and shows the alert.
    void showScheduled(ErasureDialog& dialog, int& closed) {
        // Scheduling afresh makes each use independent of what an earlier case left on the server,
        // whether cancelled or still scheduled.
        server.privacy().scheduleErasure("app", WHEN_MS);
        ASSERT_TRUE(initialize(dialog).ok);
        // closed is held by reference until the alert is done with, so the caller's counter must
        // outlive the dialog's callback.
        dialog.show([&closed] { ++closed; });
        ASSERT_EQ(alerts().size(), 1u);
    }
    // Takes seconds. Using the application's own formatting keeps a fixed date format out of the
    // expected titles.
    std::string date() { return qvs::Application::formatDate(static_cast<double>(WHEN_MS / 1000)); }
};

TEST_F(ErasureDialogs, TextsOfTheResolvedLocaleWithTheDate) {
    const struct {
        const char* locale;
        // eventLocale is the resolved name, even if its file proves unusable: de_AT resolves to de
        // and is reported so, though the built-in English is shown. It is empty when nothing
        // matched, as for en.
        std::string title, body, button, eventLocale;
    } cases[] = {
        {"pt_BR", "BR " + date(), "Corpo BR", "Cancelar BR", "pt-BR"},
        {"pt_PT", "Apagados em " + date(), "Corpo pt", "Cancelar pt", "pt"},
        {"en", "Your purchases, game progress, and personal data will be erased on " + date(),
         "To continue playing, you can cancel the erasure.", "Cancel Erasure", ""},
        {"de_AT", "Your purchases, game progress, and personal data will be erased on " + date(),
         "To continue playing, you can cancel the erasure.", "Cancel Erasure", "de"},  // lacks buttonCancel
        {"fr", "Your purchases, game progress, and personal data will be erased on " + date(),
         "To continue playing, you can cancel the erasure.", "Cancel Erasure", "fr"},  // not JSON
        {"es", "Sin fecha", "Cuerpo", "Cancelar", "es"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        ErasureDialog dialog(session, c.locale);
        int closed = 0;
        showScheduled(dialog, closed);
        // Repeated from showScheduled because a failed ASSERT there leaves only that helper, and
        // at(0) below needs an alert.
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts().at(0).title, c.title);
        EXPECT_EQ(alerts().at(0).message, c.body);
        EXPECT_EQ(alerts().at(0).buttons, std::vector<std::string>{c.button});
        // Read before the button is pressed, while the showing is still the latest event.
        const auto shown = analytics.gdpr().back();
        EXPECT_EQ(shown.at("gdpr_event"), "erasure_dialog_shown");
        EXPECT_EQ(shown.at("locale"), c.eventLocale);
        alerts().press(0, 0);
        // Waits for the cancel to finish, so the dialog and closed are not destroyed with it under
        // way and the next case starts clean.
        ASSERT_TRUE(pumpUntil([&] { return closed > 0; }));
    }
}

TEST_F(ErasureDialogs, DeviceLanguageWhenNoLocaleIsGiven) {
    const char* old = std::getenv("LANGUAGE");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("LANGUAGE", "pt_BR", 1);
    ErasureDialog dialog(session, "");
    // Restored before the dialog is initialized or shown, yet Portuguese is still expected: the
    // language has to be read in the constructor.
    if (old) setenv("LANGUAGE", saved.c_str(), 1);
    else unsetenv("LANGUAGE");
    int closed = 0;
    showScheduled(dialog, closed);
    EXPECT_EQ(alerts().at(0).message, "Corpo BR");
    alerts().press(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return closed > 0; }));
}

TEST_F(ErasureDialogs, InitializeOutcomes) {
    ErasureDialog dialog(session, "en");
    reply(ERASURE, 404, "");
    Init none = initialize(dialog);
    EXPECT_EQ(none.code, ErasureDialog::NOT_SCHEDULED);
    EXPECT_EQ(none.message, "Not scheduled");
    // An erasure exists here but is already running, and that too is reported as not scheduled;
    // only the SCHEDULED state can lead to the alert.
    server.privacy().setErasure("app", util::JSON::parse(
                                           "{\"state\":\"IN_PROGRESS\",\"created\":1,\"lastModified\":2,"
                                           "\"scheduledErasure\":3}"));
    EXPECT_EQ(initialize(dialog).code, ErasureDialog::NOT_SCHEDULED);
    fault(ERASURE, cloudsim::Fault::RESET);
    EXPECT_EQ(initialize(dialog).code, ErasureDialog::REQUEST_FAILED);
    reply(ERASURE, 500, "down");
    Init bad = initialize(dialog);
    EXPECT_EQ(bad.code, ErasureDialog::FAILED);
    // The body of an unexpected answer is passed on as the message.
    EXPECT_EQ(bad.message, "down");

    // Shown before an erasure is known: logged, closed at once, nothing on screen.
    int closed = 0;
    dialog.show([&closed] { ++closed; });
    EXPECT_EQ(closed, 0);  // posted, never inside the call
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(alerts().empty());

    server.privacy().scheduleErasure("app", WHEN_MS);
    // Failures are not remembered: the same dialog asks again and now finds the erasure.
    EXPECT_TRUE(initialize(dialog).ok);
    const size_t requests = server.count(ERASURE);
    // Removes the erasure on the server, so a second request would end as not scheduled; success
    // with an unchanged request count shows the first result was kept.
    server.privacy().setErasure("app", util::JSON());
    EXPECT_TRUE(initialize(dialog).ok);  // known once: no new request
    EXPECT_EQ(server.count(ERASURE), requests);
}

TEST_F(ErasureDialogs, CancelOutcomes) {
    const struct {
        const char* name;
        int status;  // 0: the server's own answer; -1: reset before the answer
        const char* body;
        // Decided by the words in the body, not the status: 409 and 400 both qualify, and other
        // text may surround them, but a lower-case "erasure" does not match.
        bool cannotBeCancelled;
        bool failureAlert;
        bool cancelledOnServer;
    } cases[] = {
        {"cancelled", 0, "", false, false, true},
        {"refused", 409, "{\"error\":\"Erasure can not be cancelled\"}", true, false, false},
        {"refused among other words", 400, "Sorry: Erasure can not be cancelled now", true, false, false},
        {"server error", 503, "busy", false, true, false},
        {"network failure", -1, "", false, true, true},  // applied, but the answer was lost
        {"other words", 400, "erasure can not be cancelled", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErasureDialog dialog(session, "en");
        int closed = 0;
        showScheduled(dialog, closed);
        // With status 0 neither line applies and cloudsim handles the cancel itself.
        if (c.status > 0) reply(CANCEL, c.status, c.body);
        if (c.status < 0) fault(CANCEL, cloudsim::Fault::RESET);
        ASSERT_TRUE(alerts().press(0, 0));
        if (c.failureAlert) {
            // The press took the first alert away, so the one awaited here is the failure notice.
            ASSERT_TRUE(awaitAlerts(1));
            EXPECT_EQ(alerts().at(0).message, ErasureDialog::CANCEL_FAILED_MESSAGE);
            EXPECT_EQ(alerts().at(0).buttons.size(), 1u);
            EXPECT_EQ(closed, 0);  // not closed before the player saw it
            alerts().press(0, 0);
        }
        ASSERT_TRUE(pumpUntil([&] { return closed > 0; }));
        // Leaves time for a second close, which the exact count below would catch.
        settle();
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(dialog.cannotBeCancelled(), c.cannotBeCancelled);
        // After a lost answer the server has no erasure although the player was told of a failure:
        // the dialog reports what it heard, not what the server did.
        EXPECT_EQ(server.privacy().erasure("app").isNull(), c.cancelledOnServer);
    }
}

}  // namespace

namespace {

// Reads the sample files from the source tree, so a broken text fails here and not first in front
// of a player.
TEST(ErasureSampleTexts, EveryShippedFileReadsWithTheDatePlaceholder) {
    const std::string folder = std::string(PLUMORA_SOURCE_DIR) + "/samples/demo/dorvex-l10n/erasure/";
    for (const char* locale : {"en-US", "pt"}) {
        SCOPED_TRACE(locale);
        const qvs::detail::ErasureTexts t = qvs::detail::parseErasureTexts(iotest::readFile(folder + locale));
        // The date goes in at {0}; a title without it would not say when the erasure happens.
        EXPECT_NE(t.title.find("{0}"), std::string::npos);
        EXPECT_FALSE(t.body.empty());
        EXPECT_FALSE(t.cancelButton.empty());
    }
}

}  // namespace
