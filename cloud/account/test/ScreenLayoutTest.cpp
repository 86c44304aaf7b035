// The layout file reader: what a good file gives, and bad files refused with the
// reason and where it lies.
#include <gtest/gtest.h>

#include <account/ScreenLayout.h>
#include <core/Exception.h>
#include <io/test/TempDir.h>

namespace {

using qvs::account::LayoutNode;
using qvs::account::ScreenLayout;

// Feeds layout texts to ScreenLayout::parse and checks the fields filled from good ones and the
// message raised for bad ones. Most texts are written inline, so "T.json" is only a name for parse
// to put in its messages; the last test reads the real layouts from the source tree. errorOf
// serves the tests of bad input: it wraps the parse call in a lambda and returns the text of the
// exception, so that whole messages can be compared.
std::string errorOf(const std::string& text) {
    return iotest::errorOf<qvs::Exception>([&] { ScreenLayout::parse(text, "T.json"); });
}

TEST(AccountScreenLayout, ReadsNestedNodes) {
    const ScreenLayout l = ScreenLayout::parse(
        "{\"class\": \"SInfoView\", \"frame\": [1, 2, 300, 200], \"views\": ["
        " {\"type\": \"hvbox\", \"frame\": [0, 0, 100, 20], \"views\": ["
        "  {\"type\": \"label\", \"name\": \"label\", \"frame\": [0, 0, 5, 5], \"text\": \"Hi\","
        "   \"font\": {\"name\": \"OpenSans\", \"size\": 12}, \"lines\": 2, \"alignment\": \"center\","
        "   \"hidden\": true, \"alpha\": 0.5}]}]}",
        "T.json");
    EXPECT_EQ(l.screenClass(), "SInfoView");
    // A frame is written as x, y, width, height, so the third number of [1, 2, 300, 200] is the
    // width.
    EXPECT_EQ(l.frame().width, 300);
    ASSERT_EQ(l.views().size(), 1u);
    ASSERT_EQ(l.views()[0].views.size(), 1u);
    const LayoutNode& n = l.views()[0].views[0];
    EXPECT_EQ(n.name, "label");
    EXPECT_EQ(n.text, "Hi");
    EXPECT_TRUE(n.hasFont);
    EXPECT_EQ(n.font.size, 12);
    EXPECT_EQ(n.lines, 2);
    EXPECT_TRUE(n.hidden);
    EXPECT_FLOAT_EQ(n.alpha, 0.5f);
}

TEST(AccountScreenLayout, RefusesBadFilesWithTheReason) {
    // A valid opening up to the views list, so a case that appends a broken node fails inside that
    // node and not at the top level.
    const std::string head = "{\"class\": \"S\", \"frame\": [0, 0, 1, 1], \"views\": [";
    // After this prefix comes the place, then the reason. The place is "file" for the top level,
    // otherwise a path such as views[0].font.size with zero-based indexes.
    const std::string p = "Screen layout T.json is malformed: ";
    struct Case {
        std::string text, message;
    } cases[] = {
        {"[]", p + "file: object expected"},
        {"{\"frame\": [0, 0, 1, 1]}", p + "file: no class"},
        {"{\"class\": \"S\"}", p + "file: no frame"},
        {"{\"class\": \"S\", \"frame\": [0, 0, 1, 1], \"outlets\": 1}", p + "file: unknown key \"outlets\""},
        {"{\"class\": \"S\", \"frame\": [0, 0, 1]}", p + "frame: four numbers expected"},
        {"{\"class\": \"S\", \"frame\": [0, 0, -1, 1]}", p + "frame: negative size"},
        {"{\"class\": \"S\", \"frame\": [0, 0, 1e9, 1]}", p + "frame: number out of range"},
        {head + "{\"frame\": [0, 0, 1, 1]}]}", p + "views[0]: no type"},
        {head + "{\"type\": \"slider\", \"frame\": [0, 0, 1, 1]}]}", p + "views[0].type: unknown type \"slider\""},
        {head + "{\"type\": \"view\"}]}", p + "views[0]: no frame"},
        {head + "{\"type\": \"view\", \"name\": \"a\", \"frame\": [0, 0, 1, 1]},"
                "{\"type\": \"view\", \"name\": \"a\", \"frame\": [0, 0, 1, 1]}]}",
         p + "views[1].name: name \"a\" used twice"},
        {head + "{\"type\": \"label\", \"frame\": [0, 0, 1, 1], \"lines\": 1.5}]}",
         p + "views[0].lines: whole number expected"},
        {head + "{\"type\": \"label\", \"frame\": [0, 0, 1, 1], \"font\": {\"name\": \"X\", \"size\": 0}}]}",
         p + "views[0].font.size: number out of range"},
        {head + "{\"type\": \"label\", \"frame\": [0, 0, 1, 1], \"alignment\": \"middle\"}]}",
         p + "views[0].alignment: left, center or right expected"},
        {head + "{\"type\": \"label\", \"frame\": [0, 0, 1, 1], \"text\": 5}]}", p + "views[0].text: text expected"},
    };
    // Messages are compared whole, so a change of wording in ScreenLayout has to be repeated in
    // the table.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;
    EXPECT_NE(errorOf("{\"class\": ").find(p + "text: "), std::string::npos) << "JSON errors keep their reason";
}

TEST(AccountScreenLayout, BoundsNestingAndCount) {
    // The opening and closing halves grow together, one node per pass, so the joined text stays
    // balanced JSON and only its depth can be at fault. Two passes, for example, leave tail as
    // "]}]}]}".
    std::string deep = "{\"class\": \"S\", \"frame\": [0, 0, 1, 1], \"views\": [";
    std::string tail = "]}";
    for (int i = 0; i < ScreenLayout::MAX_DEPTH + 1; ++i) {
        deep += "{\"type\": \"view\", \"frame\": [0, 0, 1, 1], \"views\": [";
        tail = "]}" + tail;
    }
    EXPECT_NE(errorOf(deep + tail).find("nested too deep"), std::string::npos);

    std::string many = "{\"class\": \"S\", \"frame\": [0, 0, 1, 1], \"views\": [";
    // The <= gives MAX_VIEWS + 1 nodes, one over the limit. They are siblings in one list, so the
    // depth limit plays no part.
    for (int i = 0; i <= ScreenLayout::MAX_VIEWS; ++i)
        many += std::string(i ? "," : "") + "{\"type\": \"view\", \"frame\": [0, 0, 1, 1]}";
    EXPECT_NE(errorOf(many + "]}").find("too many views"), std::string::npos);
}

TEST(AccountScreenLayout, EveryShippedLayoutReads) {
    // The names are listed by hand: a new layout is covered only once it is added here.
    for (const char* name : {"SSignInView", "SRegisterView1", "SRegisterView2", "SForgotPasswordView",
                             "SPasswordResetConfirmationView", "SAccountNotVerifiedView", "SThanksForRegisteringView",
                             "SRegistrationFailureView", "SNetworkFailureView", "SProgressView", "SInfoView"}) {
        const std::string text =
            iotest::readFile(std::string(PLUMORA_SOURCE_DIR) + "/cloud/account/layouts/" + name + ".json");
        // The class inside the file must equal the file's own name. A layout that parse refuses
        // fails the test through its exception.
        EXPECT_EQ(ScreenLayout::parse(text, name).screenClass(), name);
    }
}

}  // namespace
