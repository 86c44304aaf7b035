// The stand-in's list of live views outlives every holder: a view that a static
// object releases at exit unregisters itself from a list that still exists.
#include <gtest/gtest.h>

#include <cstdlib>

#include <lang/Ptr.h>
#include <webview/WebViewStandIn.h>

namespace {

// Made before main, so destroyed after any function-local static that the first
// web view brings to life.
lang::Ptr<platform::WebViewStandIn> heldAtExit;

TEST(WebViewStandInLifetime, AViewReleasedByAStaticAtExitFindsItsList) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            heldAtExit = new platform::WebViewStandIn(platform::Rect{0, 0, 10, 10});
            lang::Ptr<platform::WebViewStandIn> other(new platform::WebViewStandIn(platform::Rect{}));
            other = nullptr;
            std::exit(0);  // runs the static destructors
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
