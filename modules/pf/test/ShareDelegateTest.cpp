// Sharing files and images, and the text field's edit filter.
#include <gtest/gtest.h>

#include <pf/ShareDelegate.h>
#include <pf/TextFieldDelegate.h>
#include <ui/Window.h>

namespace {

using Controller = platform::DocumentInteractionController;

// Puts a share delegate beside a key window with a root controller and counts completions in done.
// The presented controllers sit in a static list, which is why both SetUp and TearDown clear it.
class ShareDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Controller::clearPresented();
        window = new platform::Window(platform::Rect{0, 0, 768, 1024});
        window->setRootViewController(lang::Ptr<platform::ViewController>(new platform::ViewController("root")));
        window->rootViewController()->view()->setFrame(platform::Rect{0, 0, 768, 1024});
        // The delegate is handed no window, yet viewControllerForPreview is expected to return
        // this window's root, so the window has to be in place before a share starts.
        window->makeKeyAndVisible();
        share = new pf::ShareDelegate();
    }
    void TearDown() override {
        // Presented controllers are dropped before the delegate they report to, and the delegate
        // before the window it shows things in.
        Controller::clearPresented();
        share = nullptr;
        window = nullptr;
    }
    // Gives the controller presented last, or null when none is showing. The pointer is borrowed
    // and takes no reference of its own.
    Controller* open() const { return Controller::presented().empty() ? nullptr : Controller::presented().back().get(); }

    lang::Ptr<platform::Window> window;
    lang::Ptr<pf::ShareDelegate> share;
    int done = 0;
    // Captures the fixture and counts runs instead of setting a flag, so a completion that runs
    // twice is noticed.
    std::function<void()> callback = [this] { ++done; };
    // Four different numbers, so a swapped coordinate or size would fail the comparison with the
    // controller's anchor.
    lang::Ptr<platform::View> anchor{new platform::View(platform::Rect{5, 6, 7, 8})};
};

TEST_F(ShareDelegateTest, FileShareCompletesOnlyWhenItsMenuIsDismissed) {
    share->openFileFromView(anchor.get(), "Report", "/tmp/report.pdf", callback);
    Controller* c = open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->url(), "file:///tmp/report.pdf");
    EXPECT_EQ(c->name, "Report");
    EXPECT_EQ(c->documentType, "public.content");
    EXPECT_EQ(c->presentation(), Controller::OPTIONS_MENU);
    EXPECT_TRUE(c->animated());
    EXPECT_EQ(c->anchor(), anchor->frame());
    c->endPreview();  // not a preview: nothing
    EXPECT_EQ(done, 0);
    c->dismissOptionsMenu();
    EXPECT_EQ(done, 1);
    c->dismissOptionsMenu();
    // The completion is used up by the first dismissal; a repeated one leaves the count at 1.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(open(), nullptr);
}

// An image takes the other route: type public.image, a preview without animation, and completion
// when the preview ends. A menu dismissal in between must leave the completion waiting for that
// end.
TEST_F(ShareDelegateTest, ImageShareCompletesOnlyWhenItsPreviewEnds) {
    share->openImageFromView(anchor.get(), "Shot", "/tmp/shot.png", callback);
    Controller* c = open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->documentType, "public.image");
    EXPECT_EQ(c->presentation(), Controller::PREVIEW);
    EXPECT_FALSE(c->animated());
    c->dismissOptionsMenu();
    EXPECT_EQ(done, 0);
    c->endPreview();
    EXPECT_EQ(done, 1);
}

TEST_F(ShareDelegateTest, WrongDismissalForTheKindCallsNothing) {
    // A menu dismissal reported while an image is shared, and a preview end while a file is.
    share->openImageFromView(anchor.get(), "Shot", "/tmp/shot.png", callback);
    // The delegate's own callbacks are called with a null controller, so the choice to ignore them
    // has to come from the kind of share under way and not from the controller passed in.
    share->didDismissOptionsMenu(nullptr);
    share->openFileFromView(anchor.get(), "Doc", "/tmp/doc.txt", callback);
    share->didEndPreview(nullptr);
    // The open-in menu closing does not complete a file share either; that takes the options menu.
    // The image share replaced above is not completed late, so done is still 0.
    share->didDismissOpenInMenu(nullptr);
    EXPECT_EQ(done, 0);
}

TEST_F(ShareDelegateTest, PathWithoutURLDoesNothingAndEmptyCallbackIsSafe) {
    // An empty path yields no URL: nothing is presented and the callback is not run, so a caller
    // gets no completion for it.
    share->openFileFromView(anchor.get(), "x", "", callback);
    EXPECT_EQ(open(), nullptr);
    // Calling an empty std::function throws, so the delegate has to test for one before
    // completing. That done stays 0 also shows that the callback of the refused share is not kept
    // for this one.
    share->openFileFromView(anchor.get(), "x", "/tmp/a", nullptr);
    open()->dismissOptionsMenu();
    EXPECT_EQ(done, 0);
}

// This entry takes a ready URL instead of a path and has no completion, so ending the preview must
// cope without one. Unlike an image share, it is animated.
TEST_F(ShareDelegateTest, PreviewOfADocumentAndThePreviewGeometry) {
    share->previewDocumentWithURL("file:///tmp/any.pdf");
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(open()->animated());
    open()->endPreview();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(share->viewControllerForPreview(), window->rootViewController().get());
    // The preview rectangle is the frame of the root controller's view, here the full 768 by 1024.
    EXPECT_EQ(share->rectForPreview(), (platform::Rect{0, 0, 768, 1024}));
}

// Records both questions and reports, and answers each question with accept. Text arrives as
// UTF-8, while the character is a single UTF-16 unit.
struct Observer : pf::TextInputObserver {
    bool isCharacterAccepted(const std::string& text, uint16_t character) override {
        asked.push_back({text, character});
        return accept;
    }
    void onTextChanged(const std::string& text) override { changed.push_back(text); }
    std::vector<std::pair<std::string, uint16_t>> asked;
    std::vector<std::string> changed;
    bool accept = true;
};

class TextFieldDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        delegate.setTextField(&field);
        delegate.setObserver(&observer);
        // Setting the text from code neither asks nor reports, although the observer is already
        // attached: the typing test expects exactly one question and one change after this call.
        delegate.setString("abc");
    }
    // Declared before the delegate and so destroyed after it; the delegate holds on to the field's
    // address.
    platform::TextField field;
    pf::TextFieldDelegate delegate;
    Observer observer;
};

// The question carries the whole text as it would become, "abc" plus "a", before the edit is made;
// the change report follows once it is accepted.
TEST_F(TextFieldDelegateTest, TypingAsksWithTheNewTextAndTheLastCharacter) {
    EXPECT_TRUE(field.typeAtEnd(u"a"));
    ASSERT_EQ(observer.asked.size(), 1u);
    EXPECT_EQ(observer.asked[0].first, "abca");
    EXPECT_EQ(observer.asked[0].second, u'a');
    EXPECT_EQ(observer.changed, std::vector<std::string>{"abca"});
    EXPECT_EQ(delegate.getString(), "abca");
}

// A refusal stops the edit before it touches the text, so the field returns false and no change is
// reported.
TEST_F(TextFieldDelegateTest, AVetoLeavesTheTextAndReportsNoChange) {
    observer.accept = false;
    EXPECT_FALSE(field.typeAtEnd(u"a"));
    EXPECT_EQ(delegate.getString(), "abc");
    EXPECT_TRUE(observer.changed.empty());
}

TEST_F(TextFieldDelegateTest, PasteAsksWithItsLastCharacterAndDeletionOnlyReports) {
    // Replaces one unit at index 1, the "b" of "abc", giving "axyc". The character asked about is
    // the last one inserted, y, not the last one of the text, c.
    EXPECT_TRUE(field.replace(1, 1, u"xy"));
    EXPECT_EQ(observer.asked.back(), (std::pair<std::string, uint16_t>{"axyc", u'y'}));
    observer.accept = false;  // deletions are never vetoed
    EXPECT_TRUE(field.deleteBackward());
    // The deletion put no question, so the count is still the one from the paste; the shorter text
    // "axy" is reported as a change all the same.
    EXPECT_EQ(observer.asked.size(), 1u);
    EXPECT_EQ(observer.changed.back(), "axy");
    EXPECT_EQ(delegate.getString(), "axy");
}

TEST_F(TextFieldDelegateTest, UnicodeTextsAndUnitsAndNoObserver) {
    delegate.setString("\xC3\xA4");  // ä
    // The euro sign is one UTF-16 unit, 0x20AC, but three bytes in UTF-8. The text is therefore
    // two bytes plus three, while the character stays whole.
    EXPECT_TRUE(field.typeAtEnd(u"\u20AC"));
    EXPECT_EQ(observer.asked.back().first, "\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(observer.asked.back().second, 0x20AC);
    // With no observer there is nobody to refuse, so edits are accepted and the old observer is
    // not asked again.
    delegate.setObserver(nullptr);
    EXPECT_TRUE(field.typeAtEnd(u"z"));
    EXPECT_EQ(delegate.getString(), "\xC3\xA4\xE2\x82\xAC" "z");
    EXPECT_EQ(observer.asked.size(), 1u);
}

}  // namespace
