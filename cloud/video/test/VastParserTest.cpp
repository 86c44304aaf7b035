// The VAST reader over small descriptions: what each element adds, and where.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <video/VideoPlayer.h>

namespace {

using qvs::ads::VastValues;
using qvs::ads::VideoPlayer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pins down what parseVast() takes from a description and what it passes over. Tables of named XML
// snippets cover the element rules and broken input, and separate tests cover the order of equal
// keys, external entities and very deep nesting. pairs() turns the multimap into a plain list, so
// one comparison catches extra, missing and misordered entries alike. linear() supplies the
// element path in which media files and tracking count.
Pairs pairs(const VastValues& v) { return Pairs(v.begin(), v.end()); }

std::string linear(const std::string& inner) {
    return "<VAST><Ad><InLine><Creatives><Creative><Linear>" + inner +
           "</Linear></Creative></Creatives></InLine></Ad></VAST>";
}

struct Case {
    const char* name;
    std::string xml;
    // Keys sort by character code, so capitals come first: MediaFile, then delivery, then type. A
    // list written in document order would not match.
    Pairs expected;  // in multimap order (by key, then insertion)
};

TEST(VastParser, ElementRulesTable) {
    // A supported media file adds three entries together: its URL, its delivery and its type. An
    // unsupported or missing type drops all three, so in the row with webm and mp4 the delivery is
    // the mp4's streaming, not the webm's progressive.
    const std::vector<Case> cases = {
        {"two supported files: both read, the first one first",
         linear("<MediaFiles><MediaFile type=\"video/mp4\" delivery=\"progressive\">http://a/1.mp4</MediaFile>"
                "<MediaFile type=\"video/quicktime\" delivery=\"streaming\">http://a/2.mov</MediaFile></MediaFiles>"),
         {{"MediaFile", "http://a/1.mp4"}, {"MediaFile", "http://a/2.mov"}, {"delivery", "progressive"},
          {"delivery", "streaming"}, {"type", "video/mp4"}, {"type", "video/quicktime"}}},
        {"webm then mp4: only the mp4",
         linear("<MediaFile type=\"video/webm\" delivery=\"progressive\">http://a/1.webm</MediaFile>"
                "<MediaFile type=\"video/mp4\" delivery=\"streaming\">http://a/2.mp4</MediaFile>"),
         {{"MediaFile", "http://a/2.mp4"}, {"delivery", "streaming"}, {"type", "video/mp4"}}},
        {"media file without type adds nothing", linear("<MediaFile>http://a/x.mp4</MediaFile>"), {}},
        {"media file outside a linear creative adds nothing",
         "<VAST><Ad><InLine><MediaFile type=\"video/mp4\" delivery=\"progressive\">http://a/1.mp4</MediaFile>"
         "<Creatives><Creative><Linear></Linear><MediaFile type=\"video/mp4\">http://a/2.mp4</MediaFile>"
         "</Creative></Creatives></InLine></Ad></VAST>",
         {}},
        {"companion tracking adds nothing, linear tracking is keyed by event",
         "<VAST><Ad><InLine><Creatives><Creative><CompanionAds><Companion><TrackingEvents>"
         "<Tracking event=\"creativeView\">http://t/companion</Tracking></TrackingEvents></Companion></CompanionAds>"
         "</Creative><Creative><Linear><TrackingEvents><Tracking event=\"start\">http://t/start</Tracking>"
         "</TrackingEvents></Linear></Creative></Creatives></InLine></Ad></VAST>",
         {{"start", "http://t/start"}}},
        {"trimmed text, CDATA and entities",
         linear("<TrackingEvents><Tracking event=\"firstQuartile\">\n\t  http://t/q1?a=1&amp;b=2 \r\n</Tracking>"
                "</TrackingEvents><VideoClicks><ClickThrough> <![CDATA[http://c/go?x=<y>]]> </ClickThrough>"
                "<ClickTracking><![CDATA[http://c/]]><![CDATA[track]]></ClickTracking></VideoClicks>"),
         {{"ClickThrough", "http://c/go?x=<y>"}, {"ClickTracking", "http://c/track"},
          {"firstQuartile", "http://t/q1?a=1&b=2"}}},
        {"empty and white-space texts add nothing, tracking without event nothing",
         linear("<TrackingEvents><Tracking event=\"start\">  \n </Tracking><Tracking>http://t/x</Tracking>"
                "</TrackingEvents><VideoClicks><ClickThrough></ClickThrough></VideoClicks>"),
         {}},
        {"impressions and errors anywhere; tag URI ignored outside a wrapper",
         "<VAST><Error>http://e/0</Error><Ad><InLine><Impression>http://i/1</Impression>"
         "<VASTAdTagURI>http://w/ignored</VASTAdTagURI><Impression>http://i/2</Impression></InLine></Ad></VAST>",
         {{"Error", "http://e/0"}, {"Impression", "http://i/1"}, {"Impression", "http://i/2"}}},
        {"a wrapper with an inline file later in the document yields no file",
         "<VAST><Ad><Wrapper><VASTAdTagURI>http://w/next</VASTAdTagURI></Wrapper></Ad>"
         "<Ad><InLine><Creatives><Creative><Linear><MediaFiles>"
         "<MediaFile type=\"video/mp4\" delivery=\"progressive\">http://a/1.mp4</MediaFile></MediaFiles>"
         "<VideoClicks><ClickThrough>http://c/</ClickThrough></VideoClicks>"
         "</Linear></Creative></Creatives></InLine></Ad></VAST>",
         {{"ClickThrough", "http://c/"}, {"VASTAdTagURI", "http://w/next"}}},
        {"a file without delivery is stored with an empty delivery",
         linear("<MediaFile type=\"video/m4v\">http://a/1.m4v</MediaFile>"),
         {{"MediaFile", "http://a/1.m4v"}, {"delivery", ""}, {"type", "video/m4v"}}},
        {"names are compared as written (no namespaces, case-sensitive)",
         "<VAST xmlns:v=\"urn:x\"><v:Impression>http://i/ns</v:Impression><impression>http://i/lc</impression>"
         "</VAST>",
         {}},
        {"empty text", "", {}},
        {"not XML", "this is not a description", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(VideoPlayer::parseVast(c.xml)), c.expected);
    }
}

TEST(VastParser, EqualKeysKeepDocumentOrderAndTheFirstIsLookedUp) {
    // The value ending in b comes first in the text, so an order sorted by value would show up as
    // an error.
    VastValues v = VideoPlayer::parseVast(linear(
        "<TrackingEvents><Tracking event=\"start\">http://t/b</Tracking><Tracking event=\"start\">http://t/a</Tracking>"
        "</TrackingEvents>"));
    auto range = v.equal_range("start");
    // Must be an ASSERT, since the next check dereferences the first entry.
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second, "http://t/b");
    EXPECT_EQ(qvs::ads::firstVastValue(v, "start"), "http://t/b");

    // Many distinct events, interleaved: each keeps its values in document order.
    std::string tracking;
    // Each round goes through all 40 events, so 39 other keys lie between two uses of the same
    // one. The round number is the value, which makes the expected order 0, 1, 2 for every key,
    // and 3 rounds of 40 give the 120 entries checked below.
    for (int round = 0; round < 3; ++round)
        for (int e = 0; e < 40; ++e)
            tracking += "<Tracking event=\"e" + std::to_string(e) + "\">http://t/" + std::to_string(round) +
                        "</Tracking>";
    v = VideoPlayer::parseVast(linear("<TrackingEvents>" + tracking + "</TrackingEvents>"));
    ASSERT_EQ(v.size(), 120u);
    for (int e = 0; e < 40; ++e) {
        Pairs expected;
        for (int round = 0; round < 3; ++round)
            expected.push_back({"e" + std::to_string(e), "http://t/" + std::to_string(round)});
        auto r = v.equal_range("e" + std::to_string(e));
        EXPECT_EQ(Pairs(r.first, r.second), expected);
    }
}

TEST(VastParser, MalformedXmlKeepsWhatWasReadBefore) {
    // A value is added when its element closes. In the first row the second Impression is still
    // open at the cut, and in the second row Error is open when the wrong end tag arrives, so both
    // are lost. In the third row both impressions were closed before the garbage and stay. The
    // unclosed outer elements do not matter.
    const std::vector<Case> cases = {
        {"stops inside an element: the open element adds nothing",
         "<VAST><Impression>http://i/1</Impression><Error>http://e/1</Error><Impression>http://i/2",
         {{"Error", "http://e/1"}, {"Impression", "http://i/1"}}},
        {"mismatched end tag", "<VAST><Impression>http://i/1</Impression><Error>http://e/x</Impression></VAST>",
         {{"Impression", "http://i/1"}}},
        {"garbage after a closed element",
         "<VAST><Ad><Impression>http://i/1</Impression><Impression>http://i/2</Impression><<<",
         {{"Impression", "http://i/1"}, {"Impression", "http://i/2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(VideoPlayer::parseVast(c.xml)), c.expected);
    }
}

TEST(VastParser, NoExternalEntitiesOrDtd) {
    const std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<VAST><Impression>http://i/&x;</Impression></VAST>";
    VastValues v = VideoPlayer::parseVast(xml);
    // If the entity were resolved, the contents of the named file would appear in the impression.
    // The check accepts either outcome otherwise: a dropped impression or one without the entity's
    // text.
    for (const auto& kv : v) EXPECT_EQ(kv.second.find("root:"), std::string::npos);
}

TEST(VastParser, DeepNestingDoesNotExhaustTheStack) {
    std::string xml;
    // A parser that recursed once per open element would need 200000 nested calls here. The
    // impression sits at the innermost level, so it is found only if the whole depth is handled.
    for (int i = 0; i < 200000; ++i) xml += "<a>";
    xml += "<Impression>http://i/deep</Impression>";
    for (int i = 0; i < 200000; ++i) xml += "</a>";
    EXPECT_EQ(qvs::ads::firstVastValue(VideoPlayer::parseVast(xml), "Impression"), "http://i/deep");

    // Cut off deep inside: what was closed before the cut counts, and the many
    // elements left open end nothing (in time linear in their number).
    std::string cut(200000 * 3, ' ');
    // The tag is three characters long, so tag i goes to offset 3 * i and the replacements fill
    // the blanks exactly, without changing the length of the string.
    for (size_t i = 0; i < 200000; ++i) cut.replace(i * 3, 3, "<a>");
    // One element closed before the cut and one left open: only the first may appear in the
    // result.
    cut += "<Impression>http://i/closed</Impression><Error>http://e/open";
    EXPECT_EQ(pairs(VideoPlayer::parseVast(cut)), (Pairs{{"Impression", "http://i/closed"}}));
}

}  // namespace
