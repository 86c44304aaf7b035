// The bridge's pure pieces: the script-object declaration, escape decoding, the
// bundle path split and the page's call messages.
#include <gtest/gtest.h>

#include <pf/JavaScriptCall.h>
#include <pf/WebViewScripts.h>

namespace {

// Checks four free functions that need no view: building the script text that declares an object,
// percent decoding, splitting a page path, and parsing a call message. The first is compared with
// exact text. The other three run tables in which each row holds an input, whether it should be
// accepted, and the expected parts. Rejected rows carry empty expectations, which the loops do not
// compare.
TEST(WebViewScripts, InterfaceDeclarationIsExact) {
    EXPECT_EQ(pf::buildJavaScriptInterface("A", {}, 3),
              "if (typeof(A) == 'undefined') { A = {}; };\n"
              "A.version = 3;\n");
    // A dotted name gets one guard per prefix, outermost first, because assigning Wexel.Platform
    // while Wexel is undefined would throw in the page. With an empty function list, as above,
    // only the guards and the version line come out.
    EXPECT_EQ(pf::buildJavaScriptInterface("Wexel.Platform.WebView", {"show", "hide"}, 1),
              "if (typeof(Wexel) == 'undefined') { Wexel = {}; };\n"
              "if (typeof(Wexel.Platform) == 'undefined') { Wexel.Platform = {}; };\n"
              "if (typeof(Wexel.Platform.WebView) == 'undefined') { Wexel.Platform.WebView = {}; };\n"
              "Wexel.Platform.WebView.version = 1;\n"
              "Wexel.Platform.WebView.show = function() { callWebViewFunction('Wexel.Platform.WebView.show');};\n"
              "Wexel.Platform.WebView.hide = function() { callWebViewFunction('Wexel.Platform.WebView.hide');};\n");
}

TEST(WebViewScripts, PercentDecoding) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    // Hexadecimal digits count in either case: %C3%A4 gives one two-byte character and %e2%82%ac
    // one of three bytes. The last three rows have well-formed escapes, so it is the decoded bytes
    // that get them refused.
    const Case cases[] = {
        {"fn('a%20b')", true, "fn('a b')"},
        {"%C3%A4%e2%82%ac", true, "\xC3\xA4\xE2\x82\xAC"},
        {"plain", true, "plain"},
        {"", true, ""},
        {"50%", false, ""},       // cut escape
        {"%2", false, ""},
        {"%zz", false, ""},       // not hexadecimal
        {"%FF%FE", false, ""},    // not UTF-8
        {"%C0%AF", false, ""},    // overlong
        {"%ED%A0%80", false, ""}, // surrogate
    };
    for (const Case& c : cases) {
        const auto decoded = pf::percentDecodeUTF8(c.in);
        EXPECT_EQ(decoded.has_value(), c.ok) << c.in;
        // Both conditions are needed: a wrongly refused input has no value to dereference, and a
        // wrongly accepted one has already failed the check above.
        if (decoded && c.ok) {
            EXPECT_EQ(*decoded, c.out) << c.in;
        }
    }
}

TEST(WebViewScripts, LocalPagePathSplit) {
    struct Case {
        const char* path;
        bool ok;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // Only the last slash separates the directory, so "a/b/c.html" gives "a/b". "v1.2/page.html"
    // has all three parts and is still refused, because its directory contains a dot.
    const Case cases[] = {
        {"pages/help.html", true, "pages", "help", "html"},
        {"a/b/c.html", true, "a/b", "c", "html"},
        {"help.html", false, "", "", ""},   // no directory
        {"pages/help", false, "", "", ""},  // no extension
        {"pages/.html", false, "", "", ""},
        {"pages/help.", false, "", "", ""},
        {"/etc/passwd.html", false, "", "", ""},
        {"../secret/x.html", false, "", "", ""},
        {"a/../../x.html", false, "", "", ""},
        {"v1.2/page.html", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const auto p = pf::splitLocalPagePath(c.path);
        EXPECT_EQ(p.has_value(), c.ok) << c.path;
        if (p && c.ok) {
            EXPECT_EQ(p->directory, c.directory) << c.path;
            EXPECT_EQ(p->name, c.name) << c.path;
            EXPECT_EQ(p->extension, c.extension) << c.path;
        }
    }
}

TEST(JavaScriptCall, ParsesMessages) {
    struct Case {
        const char* message;
        bool valid;
        const char* name;
        std::vector<std::string> args;
        std::vector<bool> numbers;
    };
    // An argument without an opening quote is flagged as a number, even when empty. Commas split
    // inside quotes too: 'a,b' becomes a, which had the opening quote, and b, which did not and so
    // counts as a number. Closing quotes may be missing or of the other kind.
    const Case cases[] = {
        {"onScore('abc', 12.5)", true, "onScore", {"abc", "12.5"}, {false, true}},
        {"ping()", true, "ping", {}, {}},
        {"ping( )", true, "ping", {""}, {true}},
        {"onScore('a,b')", true, "onScore", {"a", "b"}, {false, true}},
        {"f(\"x\", 'y\")", true, "f", {"x", "y"}, {false, false}},
        {"f(,)", true, "f", {"", ""}, {true, true}},
        {"f(')", true, "f", {""}, {false}},
        {"f('a)", true, "f", {"a"}, {false}},
        {"ping", false, "", {}, {}},
        {"(1)", false, "", {}, {}},
        {"f(1", false, "", {}, {}},
        {"f(a)b", false, "", {}, {}},
        {"f(a))", false, "", {}, {}},
        {"f(g(1))", false, "", {}, {}},
        {"", false, "", {}, {}},
    };
    for (const Case& c : cases) {
        const pf::JavaScriptCall call = pf::parseJavaScriptCall(c.message);
        EXPECT_EQ(call.valid, c.valid) << c.message;
        // For a refused message only the valid flag is part of the contract checked here.
        if (!c.valid) continue;
        EXPECT_EQ(call.functionName, c.name) << c.message;
        EXPECT_EQ(call.arguments, c.args) << c.message;
        EXPECT_EQ(call.isNumber, c.numbers) << c.message;
    }
}

}  // namespace
