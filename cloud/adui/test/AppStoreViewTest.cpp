// The in-app store page: the item it loads, where it is presented, its close,
// and a second page replacing the first.
#include <gtest/gtest.h>

#include <memory>

#include <adui/AppStoreView.h>
#include <adui/DVXAppStoreView.h>
#include <lang/EventProcessor.h>
#include <ui/Window.h>

namespace {

using platform::PresentationRecord;
using platform::StoreProductViewController;

// Runs the store page against a real window and root controller, with the platform's store
// controller recording the item ids it was asked to load. Each test loads an id through
// AppStoreView, closes the resulting controller by hand and counts the owner's callbacks. Tests
// that replace a page hold their own reference to its controller, so they can close it after its
// owner has let go and check that nobody is told.
class AppStoreViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store controller keeps its script in static state, so it is reset before and after
        // each test to keep loaded ids from carrying over.
        StoreProductViewController::resetScript();
        StoreProductViewController::setSupported(true);
        window_ = new platform::Window(platform::Rect{0, 0, 1024, 768});
        root_ = new platform::ViewController("Root");
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        platform::clearPresentationRecords();
    }
    void TearDown() override {
        // Gives queued work a few passes to run while the window and root still exist, as work
        // done in one pass may queue more.
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
        StoreProductViewController::resetScript();
    }

    lang::Ptr<platform::Window> window_;
    lang::Ptr<platform::ViewController> root_;
};

TEST_F(AppStoreViewTest, LoadPresentsThePageAtOnceAndCloseDismissesItAndCallsBack) {
    int hidden = 0;
    qvs::ads::AppStoreView page([&] { ++hidden; });
    page.load("586447913");
    EXPECT_EQ(std::vector<int64_t>{586447913}, StoreProductViewController::loadedItemIds());
    qvs::ads::DVXAppStoreViewController* controller = page.view()->viewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(controller, root_->presentedViewController());
    ASSERT_EQ(1u, platform::presentationRecords().size());
    EXPECT_EQ(PresentationRecord::PRESENT, platform::presentationRecords()[0].action);
    EXPECT_TRUE(platform::presentationRecords()[0].animated);

    controller->close();
    // The callback and the dismissal both happen inside close(), so no events are pumped before
    // checking.
    EXPECT_EQ(1, hidden);
    EXPECT_EQ(nullptr, root_->presentedViewController());
    ASSERT_EQ(2u, platform::presentationRecords().size());
    EXPECT_EQ(PresentationRecord::DISMISS, platform::presentationRecords()[1].action);
    EXPECT_EQ("Root", platform::presentationRecords()[1].presenter);
    EXPECT_TRUE(platform::presentationRecords()[1].animated);

    controller->close();  // the delegate was cleared: nobody is told twice
    EXPECT_EQ(1, hidden);
}

TEST_F(AppStoreViewTest, NonNumericIdLoadsItemZero) {
    qvs::ads::AppStoreView page([] {});
    page.load("id-not-a-number");
    // Text without a leading number reads as 0, and the load still goes ahead with that id.
    EXPECT_EQ(std::vector<int64_t>{0}, StoreProductViewController::loadedItemIds());
}

TEST_F(AppStoreViewTest, SecondPageReplacesTheFirstAndTheDroppedOneTellsNobody) {
    int firstHidden = 0, secondHidden = 0;
    auto first = std::make_unique<qvs::ads::AppStoreView>([&] { ++firstHidden; });
    first->load("1");
    // Keeps the first controller alive after its owner is reset below, so it can still be examined
    // and closed.
    lang::Ptr<qvs::ads::DVXAppStoreViewController> firstController(first->view()->viewController());
    // The owner drops its store page in the callback, as the ads service does.
    std::unique_ptr<qvs::ads::AppStoreView> second;
    second = std::make_unique<qvs::ads::AppStoreView>([&] {
        ++secondHidden;
        // Deletes the page from within its own callback, so close() has to cope with its owner
        // going away during the call.
        second.reset();
    });
    first.reset();
    second->load("2");
    EXPECT_EQ((std::vector<int64_t>{1, 2}), StoreProductViewController::loadedItemIds());
    lang::Ptr<qvs::ads::DVXAppStoreViewController> secondController(second->view()->viewController());
    // The first page is still on screen although its owner is gone, so the second is presented
    // over it and not over Root.
    EXPECT_EQ(secondController.get(), firstController->presentedViewController());

    secondController->close();
    EXPECT_EQ(1, secondHidden);
    EXPECT_EQ(nullptr, second);
    EXPECT_EQ(nullptr, firstController->presentedViewController());
    firstController->close();
    EXPECT_EQ(0, firstHidden);
}

TEST_F(AppStoreViewTest, ReloadingOnePageDetachesItsEarlierController) {
    int hidden = 0;
    qvs::ads::AppStoreView page([&] { ++hidden; });
    page.load("5");
    // The second load makes a new controller. Holding the earlier one lets the test close it and
    // see that it no longer reports to the page.
    lang::Ptr<qvs::ads::DVXAppStoreViewController> earlier(page.view()->viewController());
    page.load("6");
    earlier->close();
    EXPECT_EQ(0, hidden);
    page.view()->viewController()->close();
    EXPECT_EQ(1, hidden);
}

}  // namespace
