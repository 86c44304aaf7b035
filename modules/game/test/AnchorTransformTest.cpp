// Anchors parsed from names, font range clamping, and the drawing transform product.
#include <cstring>
#include <string>

#include <game/Anchor.h>
#include <game/IFont.h>
#include <game/Transform.h>
#include <gtest/gtest.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

using game::Anchor;
using game::Transform;

// Runs every name through both forms of parse on separate copies, which must agree. A name
// replaces only its own half, and the last one for a half wins: VCENTER, HPIVOT, BOTTOM ends as
// BOTTOM with HPIVOT. Empty and null names change nothing.
TEST(Anchor, NamesSetOneHalfAndKeepTheOther) {
    struct Case {
        Anchor start;
        std::vector<const char*> names;
        Anchor expected;
    } cases[] = {
        {Anchor(Anchor::VPIVOT, Anchor::HPIVOT), {"HCENTER"}, Anchor(Anchor::VPIVOT, Anchor::HCENTER)},
        {Anchor(), {"TOP", "RIGHT"}, Anchor(Anchor::TOP, Anchor::RIGHT)},
        {Anchor(Anchor::BOTTOM, Anchor::HPIVOT), {"RIGHT", "TOP"}, Anchor(Anchor::TOP, Anchor::RIGHT)},
        {Anchor(), {"BASELINE"}, Anchor(Anchor::BASELINE, Anchor::LEFT)},
        {Anchor(), {"VCENTER", "HPIVOT", "BOTTOM"}, Anchor(Anchor::BOTTOM, Anchor::HPIVOT)},
        {Anchor(Anchor::VCENTER, Anchor::RIGHT), {"", nullptr}, Anchor(Anchor::VCENTER, Anchor::RIGHT)},
    };
    for (const Case& c : cases) {
        Anchor a = c.start, counted = c.start;
        for (const char* n : c.names) {
            a.parse(n);
            // strlen may not be given null, so a null name is passed with count 0.
            counted.parse(n, n ? std::strlen(n) : 0);
        }
        EXPECT_EQ(a, c.expected) << (c.names[0] ? c.names[0] : "null");
        EXPECT_EQ(counted, c.expected) << (c.names[0] ? c.names[0] : "null");
    }
}

// The names cover wrong case, a trailing space, cut-off names and names with extra letters, so
// only a whole, exact match passes. The start value differs from the default anchor, so a reset
// before the throw would show.
TEST(Anchor, UnknownNamesThrowAndKeepWhatWasSet) {
    for (const char* bad : {"top", "Left", "CENTER", "TOP ", "VPIVOTX", "TO", "VPIVO", "B", "HCENTERR"}) {
        Anchor a(Anchor::VPIVOT, Anchor::RIGHT);
        EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { a.parse(bad); }), std::string("Invalid anchor: ") + bad);
        EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { a.parse(bad, std::strlen(bad)); }),
                  std::string("Invalid anchor: ") + bad);
        EXPECT_EQ(a, Anchor(Anchor::VPIVOT, Anchor::RIGHT));
    }
}

// The texts are built with explicit lengths to keep the zero byte inside them. "TOP\0X" reads as
// TOP, a leading zero byte reads as an empty name and changes nothing, and "LEF\0T" fails with a
// message that quotes only LEF.
TEST(Anchor, CountedTextWithAZeroByteReadsUpToIt) {
    struct Case {
        std::string text;
        Anchor expected;
        const char* error;
    } cases[] = {
        {std::string("TOP\0X", 5), Anchor(Anchor::TOP, Anchor::RIGHT), nullptr},
        {std::string("LEFT\0", 5), Anchor(Anchor::VPIVOT, Anchor::LEFT), nullptr},
        {std::string("\0TOP", 4), Anchor(Anchor::VPIVOT, Anchor::RIGHT), nullptr},
        {std::string("LEF\0T", 5), Anchor(Anchor::VPIVOT, Anchor::RIGHT), "Invalid anchor: LEF"},
    };
    for (const Case& c : cases) {
        Anchor a(Anchor::VPIVOT, Anchor::RIGHT);
        if (c.error)
            EXPECT_EQ(iotest::errorOf<lang::Exception>([&] { a.parse(c.text.data(), c.text.size()); }), c.error);
        else
            a.parse(c.text.data(), c.text.size());
        EXPECT_EQ(a, c.expected) << c.text.c_str();
    }
}

TEST(Anchor, PackedFormHasVerticalLowAndHorizontalHigh) {
    const Anchor a(Anchor::VPIVOT, Anchor::HCENTER);
    // HCENTER is 1 in the upper 32 bits and VPIVOT is 4 in the lower ones.
    EXPECT_EQ(a.toBits(), (int64_t(1) << 32) | 4);
    EXPECT_EQ(Anchor::fromBits(a.toBits()), a);
    // Out-of-range halves survive the round trip (drawing applies no offset for them).
    const Anchor odd(-1, -7);
    // Negative halves check the packing: a low half of -1 that was sign-extended to 64 bits would
    // overwrite the high half with ones.
    EXPECT_EQ(Anchor::fromBits(odd.toBits()), odd);
}

// The start is limited to the length first, then the count to what remains: length 3, start 2,
// count 5 leaves 1.
TEST(IFont, RangesClampToTheTextLength) {
    struct Case {
        int length, start, count, start2, count2;
    } cases[] = {
        {3, 0, game::IFont::WHOLE_TEXT, 0, 3},  // the whole-text form's range
        {3, 1, 1, 1, 1},
        {3, 2, 5, 2, 1},
        {3, 7, 2, 3, 0},  // start beyond the end: empty
        {0, 0, 4, 0, 0},
        {5, 5, game::IFont::WHOLE_TEXT, 5, 0},
    };
    for (const Case& c : cases) {
        int start = c.start, count = c.count;
        game::IFont::clampRange(c.length, start, count);
        EXPECT_EQ(start, c.start2) << c.length << " " << c.start << " " << c.count;
        EXPECT_EQ(count, c.count2) << c.length << " " << c.start << " " << c.count;
    }
}

namespace {

// Records the clamped range each draw reaches.
class RangeFont : public game::IFont {
public:
    using game::IFont::drawString;
    // This override would hide the base class's whole-text overload, so the using declaration
    // above brings it back into view.
    void drawString(gr::Context*, const std::string& text, int start, int count, float, float, Anchor, float,
                    float) override {
        clampRange(static_cast<int>(text.size()), start, count);
        drawn.emplace_back(start, count);
    }
    std::string getAvailableCharacters(const std::string& text) override { return text; }
    bool hasCharacter(int) override { return true; }
    int getStringWidth(const std::string&, int, int) override { return 0; }
    int getStringHeight(const std::string&, int, int) override { return 0; }
    int getMaxAscending() override { return 9; }
    int getMaxDescending() override { return 3; }
    int getLeading() override { return 0; }
    int getTracking() override { return 0; }
    gr::Rect getAnchorOffset(const std::string&, Anchor, int, int) override { return gr::Rect(); }

    std::vector<std::pair<int, int>> drawn;
};

}  // namespace

TEST(IFont, WholeTextDrawIsTheRangeDrawFromZeroAndHeightIsAscentPlusDescent) {
    lang::Ptr<RangeFont> font = new RangeFont;
    font->drawString(nullptr, "abc", 0.f, 0.f, Anchor(), 1.f, 1.f);
    font->drawString(nullptr, "abc", 0, 3, 0.f, 0.f, Anchor(), 1.f, 1.f);
    // An assertion, because the lines after it index both entries.
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0], std::make_pair(0, 3));
    EXPECT_EQ(font->drawn[1], font->drawn[0]);
    // 9 ascending plus 3 descending, from the fixed values of RangeFont.
    EXPECT_EQ(font->getHeight(), 12);
}

namespace {

// A 3D transform whose twelve elements all differ, counting up row by row: full(1) holds 1 to 12,
// full(-6) holds -6 to 5. A swapped row or column therefore changes the product.
Transform full(float seed) {
    Transform t;
    t.flag = Transform::FLAG_3D;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) t.matrix[r][c] = seed + static_cast<float>(r * 4 + c);
    return t;
}

// Straightforward reference: both as 4 x 4 with the 2D rows completed.
void reference(const Transform& a, const Transform& b, float out[3][4]) {
    float A[4][4] = {}, B[4][4] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) A[r][c] = a.matrix[r][c], B[r][c] = b.matrix[r][c];
    // Row 2 of a 2D operand is overwritten with (0, 0, 1, 0), so junk stored there cannot reach
    // the expected values.
    if (a.flag == 0) A[2][0] = A[2][1] = A[2][3] = 0, A[2][2] = 1;
    if (b.flag == 0) B[2][0] = B[2][1] = B[2][3] = 0, B[2][2] = 1;
    A[3][3] = B[3][3] = 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            out[r][c] = 0;
            for (int k = 0; k < 4; ++k) out[r][c] += A[r][k] * B[k][c];
        }
}

}  // namespace

// Multiplies each pairing of 2D and full transforms and compares the result with the reference
// product, including 2D operands with junk in row 2.
TEST(Transform, ProductKeepsTheRowsEachFlagDefines) {
    const Transform a2 = Transform::make2D(2, 1, -1, 3, 5, 7);
    Transform b2 = Transform::make2D(0.5f, 0, 0, 4, -3, 2);
    b2.matrix[2][0] = 99;  // a 2D transform's row 2 does not count
    Transform a2Junk = a2;
    // The same check for the left operand: in 2D x full, this 42 must not show up in the row kept
    // from b.
    a2Junk.matrix[2][3] = 42;
    const Transform a3 = full(1), b3 = full(-6);

    struct Case {
        const char* what;
        Transform a, b;
        int flag;
    } cases[] = {
        {"2D x 2D", a2Junk, b2, 0},
        {"full x 2D", a3, b2, 0},
        {"2D x full", a2Junk, b3, 1},
        {"full x full", a3, b3, 1},
    };
    for (const Case& c : cases) {
        const Transform r = c.a * c.b;
        float want[3][4];
        reference(c.a, c.b, want);
        EXPECT_EQ(r.flag, c.flag) << c.what;
        // Row 2 of a 2D result has no meaning, so only the first two rows are compared.
        const int rows = c.flag == 0 ? 2 : 3;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(r.matrix[i][j], want[i][j]) << c.what << " " << i << j;
    }
    // 2D x full keeps b's row 2 exactly.
    const Transform r = a2 * b3;
    // Compared for exact equality, since this row is to be kept and not recomputed.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.matrix[2][j], b3.matrix[2][j]);
    // A point through the 2D product: (1, 1) -> b2 -> (-2.5, 6) -> a2 -> (5 - 5 - 6, 7 - 2.5 + 18).
    const Transform p = a2 * b2;
    // Adding a row's first, second and fourth elements applies it to x = y = 1. The order of the
    // factors shows: applying a2 first would take (1, 1) to (6, 11) and then to (0, 46).
    EXPECT_FLOAT_EQ(p.matrix[0][0] + p.matrix[0][1] + p.matrix[0][3], -6.f);
    EXPECT_FLOAT_EQ(p.matrix[1][0] + p.matrix[1][1] + p.matrix[1][3], 22.5f);
}
