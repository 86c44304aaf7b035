// Controller lookup, presentation over the top-most controller, and the URL and
// number readers of the ads' presentation.
#include <gtest/gtest.h>

#include <climits>

#include <adui/AdsUtils.h>
#include <adui/DVXAppStoreView.h>
#include <device/DeviceProfile.h>
#include <ui/Window.h>

using qvs::ads::AdsUtils;

// Checks the URL and number readers and the controller lookup by calling them directly, without a
// fixture. The readers run over tables of text and expected result, with SCOPED_TRACE naming the
// row that failed. The presentation test builds a key window and stacks two controllers on its
// root, then reads the platform's records to see who presented whom. Those records and the device
// profile are shared by the whole process, so the tests clear or restore them.
TEST(AdsUtils, ParseArgsFromURL) {
    using Args = std::map<std::string, std::string>;
    // The first row covers three rules: the later "a=2" replaces "a=1", only the first "=" splits
    // a piece so b keeps "x=y", and "c" without "=" is dropped. A missing or empty query gives no
    // map at all, unlike a query whose pieces are all dropped.
    const struct {
        const char* text;
        bool hasArgs;
        Args args;
    } cases[] = {
        {"wexel://cmd?a=1&b=x=y&c&a=2", true, {{"a", "2"}, {"b", "x=y"}}},
        {"wexel://cmd", false, {}},
        {"wexel://cmd?", false, {}},
        {"?k=%20v+w", true, {{"k", "%20v+w"}}},  // nothing is decoded
        {"x?&&c", true, {}},                     // a query of pieces without "="
        {"x?=v&k=", true, {{"", "v"}, {"k", ""}}},
        {"x?a=1?b=2", true, {{"a", "1?b=2"}}},   // only the first "?" splits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto args = AdsUtils::parseArgsFromURL(c.text);
        ASSERT_EQ(c.hasArgs, args.has_value());
        if (args) {
            EXPECT_EQ(c.args, *args);
        }
    }
}

TEST(AdsUtils, StringToURL) {
    // Null makes no URL, while the empty text in the table below does make one.
    EXPECT_FALSE(AdsUtils::stringToURL(nullptr));
    const struct {
        const char* text;
        bool made;
        const char* url;
        const char* scheme;
        bool isFile;
    } cases[] = {
        {"/tmp/ad page.html", true, "file:///tmp/ad%20page.html", "file", true},
        {"/", true, "file:///", "file", true},
        {"https://ads.example/p?q=1#f", true, "https://ads.example/p?q=1#f", "https", false},
        {"HTTP://X.example", true, "HTTP://X.example", "http", false},
        {"example.com/page", true, "example.com/page", "", false},
        {"myapp:open", true, "myapp:open", "myapp", false},
        {"1abc://x", true, "1abc://x", "", false},  // a scheme starts with a letter
        {"", true, "", "", false},
        {"has space", false, "", "", false},
        {"http://x/\"q\"", false, "", "", false},
        {"http://x/\xc3\xa9", false, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = AdsUtils::stringToURL(c.text);
        ASSERT_EQ(c.made, url.has_value());
        // Rows that make no URL leave their remaining columns unused.
        if (!url) continue;
        EXPECT_EQ(c.url, url->text);
        EXPECT_EQ(c.scheme, url->scheme);
        EXPECT_EQ(c.isFile, url->isFile);
    }
}

TEST(AdsUtils, StoreItemIdIsTheTextsLeadingInteger) {
    // Leading spaces are skipped and reading stops at the first character that is not a digit, so
    // " 42x" gives 42. Values beyond the range of int are held at INT_MAX or INT_MIN instead of
    // wrapping.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"123456789", 123456789}, {"abc", 0}, {"", 0}, {" 42x", 42}, {"-7", -7},
        {"+9", 9}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.value, qvs::ads::DVXAppStoreView::intValue(c.text));
    }
}

TEST(AdsUtils, PresentsOverTheTopMostControllerOfTheKeyWindow) {
    // Has to come before the window is made: without a key window there is no root, and presenting
    // fails.
    EXPECT_EQ(nullptr, AdsUtils::getRootViewController());
    lang::Ptr<platform::ViewController> other(new platform::ViewController("Other"));
    EXPECT_FALSE(AdsUtils::presentViewController(other, true));

    lang::Ptr<platform::Window> window(new platform::Window(platform::Rect{0, 0, 1024, 768}));
    lang::Ptr<platform::ViewController> root(new platform::ViewController("Root"));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(root.get(), AdsUtils::getRootViewController());
    EXPECT_EQ(root.get(), AdsUtils::getCurrentViewController());

    lang::Ptr<platform::ViewController> a(new platform::ViewController("A"));
    lang::Ptr<platform::ViewController> b(new platform::ViewController("B"));
    // Emptied here so that record 0 is A's presentation and record 1 is B's.
    platform::clearPresentationRecords();
    ASSERT_TRUE(AdsUtils::presentViewController(a, true));
    ASSERT_TRUE(AdsUtils::presentViewController(b, false));
    EXPECT_EQ(b.get(), AdsUtils::getCurrentViewController());
    EXPECT_EQ(a.get(), AdsUtils::getPresentedViewController(root.get()));
    EXPECT_EQ(nullptr, AdsUtils::getPresentedViewController(nullptr));
    ASSERT_EQ(2u, platform::presentationRecords().size());
    // B was presented by A and not by Root, because A was the top-most controller by then.
    EXPECT_EQ("A", platform::presentationRecords()[1].presenter);
    EXPECT_EQ("B", platform::presentationRecords()[1].presented);
    EXPECT_FALSE(platform::presentationRecords()[1].animated);

    // Taken down from the top, so the current controller steps back from B to A and then to Root.
    EXPECT_TRUE(AdsUtils::dismissViewController(b.get(), true));
    EXPECT_FALSE(AdsUtils::dismissViewController(b.get(), true));  // no longer presented
    EXPECT_EQ(a.get(), AdsUtils::getCurrentViewController());
    EXPECT_TRUE(AdsUtils::dismissViewController(a.get(), true));
    EXPECT_EQ(root.get(), AdsUtils::getCurrentViewController());
}

TEST(AdsUtils, SimulatorIsTheDeviceModelsName) {
    // The profile is global; it is put back at the end so later tests see the device they expect.
    const platform::DeviceProfile saved = platform::currentDevice();
    for (const char* name : {"iPhone Simulator", "iPad Simulator", "tablet", "iPhone"}) {
        platform::DeviceProfile profile = saved;
        profile.name = name;
        platform::setCurrentDevice(profile);
        EXPECT_EQ(std::string(name).find("Simulator") != std::string::npos, AdsUtils::isSimulator()) << name;
    }
    platform::setCurrentDevice(saved);
}
