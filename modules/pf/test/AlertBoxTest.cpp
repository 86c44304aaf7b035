// Alert boxes over the headless alert queue: titles, result codes, threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <alerts/HeadlessAlertQueue.h>
#include <lang/EventProcessor.h>
#include <pf/AlertBox.h>
#include <pf/ZelAlertViewDelegate.h>

namespace {

// Shows alert boxes through a queue that stands in for the screen, presses buttons by index and
// checks the result codes that reach a listener. Recorder keeps the codes and the dialogs in the
// order of the calls. The queue is one shared instance, so the fixture empties it before and after
// a test. An alert stays in the queue until a valid press, and the box, not the open alert, holds
// the listener and button set that a press is mapped with.
struct Recorder : pf::AlertBoxListener {
    void onAlertBoxButtonClicked(pf::AlertBox* dialog, int result) override {
        dialogs.push_back(dialog);
        results.push_back(result);
    }
    std::vector<pf::AlertBox*> dialogs;
    std::vector<int> results;
};

class AlertBoxTest : public ::testing::Test {
protected:
    void SetUp() override { queue().clear(); }
    void TearDown() override { queue().clear(); }
    static platform::HeadlessAlertQueue& queue() { return platform::HeadlessAlertQueue::instance(); }

    lang::Ptr<pf::AlertBox> box{new pf::AlertBox()};
    Recorder listener;
};

struct ButtonCase {
    int set;
    std::vector<std::string> titles;  // expected, left to right
    std::vector<int> results;         // per button index
};

TEST_F(AlertBoxTest, EachButtonSetShowsItsTitlesAndReportsItsCodes) {
    // Set before the loop although just set 5 uses these titles, so the other sets also prove that
    // they ignore them.
    box->setButtonTitles({"A", "B", "C"});
    const ButtonCase cases[] = {
        {0, {"Ok"}, {1}},
        {1, {"Ok", "Cancel"}, {1, 2}},
        {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {3, {"Yes", "No"}, {6, 7}},
        {4, {"Retry", "Cancel"}, {4, 2}},
        {5, {"A", "B", "C"}, {8, 9, 10}},
        // An unknown set still gets one button, so the alert can be closed.
        {7, {"Ok"}, {1}},
        {-1, {"Ok"}, {1}},
    };
    for (const ButtonCase& c : cases) {
        for (size_t i = 0; i < c.titles.size(); ++i) {
            // A press closes the alert, so it is shown again for each button index; the size of 1
            // below confirms that the previous one is gone.
            box->show("Title", "Message", c.set, &listener);
            ASSERT_EQ(queue().size(), 1u) << "set " << c.set;
            EXPECT_EQ(queue().at(0).title, "Title");
            EXPECT_EQ(queue().at(0).message, "Message");
            EXPECT_EQ(queue().at(0).buttons, c.titles) << "set " << c.set;
            // Just the codes are cleared; dialogs keeps growing, which is why its last entry is
            // compared.
            listener.results.clear();
            ASSERT_TRUE(queue().press(0, static_cast<int>(i)));
            ASSERT_EQ(listener.results.size(), 1u);
            EXPECT_EQ(listener.results[0], c.results[i]) << "set " << c.set << " button " << i;
            EXPECT_EQ(listener.dialogs.back(), box.get());
        }
    }
}

TEST_F(AlertBoxTest, CustomSetWithoutTitlesGetsOneOkReportingOk) {
    // Without titles the custom set falls back to a single Ok, and its press reports RESULT_OK
    // instead of the custom code 8.
    box->show("t", "m", pf::AlertBox::BUTTONS_CUSTOM, &listener);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().at(0).buttons, std::vector<std::string>{"Ok"});
    queue().press(0, 0);
    EXPECT_EQ(listener.results, std::vector<int>{pf::AlertBox::RESULT_OK});
}

TEST_F(AlertBoxTest, ResultTableBeyondTheButtons) {
    // Indexes past a set's buttons map as the last button of the set does.
    EXPECT_EQ(pf::ZelAlertViewDelegate::resultFor(1, 5), 2);
    EXPECT_EQ(pf::ZelAlertViewDelegate::resultFor(2, 9), 5);
    EXPECT_EQ(pf::ZelAlertViewDelegate::resultFor(3, 2), 7);
    // The custom set has no last button to stop at: its codes count on from 8, so index 4 gives 8
    // + 4 = 12.
    EXPECT_EQ(pf::ZelAlertViewDelegate::resultFor(5, 4), 12);
    // An unknown set gives 1 whatever the index.
    EXPECT_EQ(pf::ZelAlertViewDelegate::resultFor(9, 3), 1);
}

TEST_F(AlertBoxTest, NullListenerShowsButReportsNothing) {
    box->show("t", "m", pf::AlertBox::BUTTONS_YES_NO, &listener);
    queue().press(0, 0);
    // The null replaces the listener of the first show; if the old one were kept, the press on
    // "No" would add a 7 to the results.
    box->show("t", "m", pf::AlertBox::BUTTONS_YES_NO, nullptr);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_TRUE(queue().press(0, 1));
    EXPECT_EQ(listener.results, std::vector<int>{6});
}

TEST_F(AlertBoxTest, LatestShowDecidesForAnAlertStillOpen) {
    Recorder second;
    box->show("first", "m", pf::AlertBox::BUTTONS_YES_NO, &listener);
    box->show("second", "m", pf::AlertBox::BUTTONS_OK_CANCEL, &second);
    queue().press(0, 1);  // "No" of the first alert, mapped by the latest set
    // By its own set the first alert would report 7 to the first listener; the latest show makes
    // it 2 for the second.
    EXPECT_TRUE(listener.results.empty());
    EXPECT_EQ(second.results, std::vector<int>{2});
}

TEST_F(AlertBoxTest, ShowFromAWorkerThreadAppearsOnTheMainThreadAtTheNextPump) {
    std::thread worker([&] { box->show("t", "m", pf::AlertBox::BUTTONS_OK, &listener); });
    worker.join();
    EXPECT_EQ(queue().size(), 0u) << "presented off the main thread";
    // The worker's show waits as an event until this thread pumps, so the queue is still empty
    // after the join.
    lang::event::processEvents(0.0f);
    ASSERT_EQ(queue().size(), 1u);
    queue().press(0, 0);
    EXPECT_EQ(listener.results, std::vector<int>{1});
}

TEST_F(AlertBoxTest, PressOutOfRangeClosesNothing) {
    box->show("t", "m", pf::AlertBox::BUTTONS_OK, &listener);
    // The arguments are alert index, then button index: first a button that does not exist, then
    // an alert that does not exist, then a negative button.
    EXPECT_FALSE(queue().press(0, 1));
    EXPECT_FALSE(queue().press(1, 0));
    EXPECT_FALSE(queue().press(0, -1));
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_TRUE(listener.results.empty());
}

}  // namespace
