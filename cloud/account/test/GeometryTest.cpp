// The screens' pure geometry over the fixed-width measurer (0.5 points per
// character per point of font size, lines 1.25 times the size): error bubbles,
// two-row boxes, centring on a phone, and the measurer's line breaking.
#include <gtest/gtest.h>

#include <account/Button.h>
#include <account/FixedWidthTextMeasurer.h>
#include <account/Label.h>
#include <account/SErrorPopup.h>
#include <account/SHVBox.h>
#include <account/SLabel.h>
#include <account/SUtils.h>
#include <device/DeviceProfile.h>

namespace {

using namespace qvs::account;

platform::Rect rect(float x, float y, float w, float h) {
    platform::Rect r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

struct DeviceScope {
    explicit DeviceScope(const platform::DeviceProfile& p) : saved(platform::currentDevice()) {
        platform::setCurrentDevice(p);
    }
    ~DeviceScope() { platform::setCurrentDevice(saved); }
    platform::DeviceProfile saved;
};

platform::DeviceProfile oldTablet() {
    platform::DeviceProfile p = platform::DeviceProfile::tablet();
    p.answersIdiom = false;
    return p;
}

TEST(AccountMeasurer, WrapsAtWordsAndLimitsLines) {
    const FixedWidthTextMeasurer m;  // font 10: 5 points a character, 12.5 a line
    const Font f{"OpenSans", 10};
    struct Case {
        const char* text;
        float maxWidth, maxHeight;
        int lines;
        float width, height;
    } cases[] = {
        {"", 100, 100, 0, 0, 0},
        {"abcd", 1000, 1000, 1, 20, 12.5f},
        {"aa bb cc", 25, 1000, 0, 25, 25},          // "aa bb" / "cc"
        {"aa bb cc", 25, 1000, 1, 25, 12.5f},       // one line allowed
        {"aa bb cc", 25, 20, 0, 25, 12.5f},         // one line fits the height
        {"abcdefghij", 20, 1000, 0, 20, 37.5f},     // broken between characters: 4 + 4 + 2
        {"ab\ncdef", 1000, 1000, 0, 20, 25},        // a newline ends a line
        {"\xC3\xA9t\xC3\xA9", 1000, 1000, 1, 15, 12.5f},  // code points, not bytes
        {"abc", -5, -5, 0, 5, 12.5f},               // nonsense bounds still give one line
    };
    for (const Case& c : cases) {
        const TextSize s = m.measure(c.text, f, c.maxWidth, c.maxHeight, c.lines);
        EXPECT_FLOAT_EQ(s.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.height) << c.text;
    }
}

TEST(AccountErrorPopup, PhoneBubbleKeepsItsMinimumWidthAndStaysOnScreen) {
    DeviceScope phone(platform::DeviceProfile::phone());
    SErrorPopup popup;
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(popup.label()->font(), (Font{"OpenSans", 12}));
    EXPECT_EQ(popup.label()->numberOfLines(), 2);
    EXPECT_EQ(popup.image(), "error_popup_one_row");
    EXPECT_EQ(popup.capWidth(), 40);
    EXPECT_EQ(popup.capHeight(), 20);

    popup.setText("Wrong");  // 5 characters of 6 points: 30 by 15, plus 20
    EXPECT_FLOAT_EQ(popup.naturalSize().width, 50);
    EXPECT_FLOAT_EQ(popup.naturalSize().height, 35);
    popup.anchorToRect(rect(76, 40, 24, 24));  // right edge 100: 100 + 8 - 211 < 0
    EXPECT_EQ(popup.frame(), rect(0, 62, 211, 35));
    EXPECT_EQ(popup.label()->frame(), rect(0, 0, 211, 35)) << "the label fills the bubble";

    // Two lines within 220 points: "Password must contain at least 8" (192) / "characters".
    popup.setText("Password must contain at least 8 characters");
    popup.anchorToRect(rect(276, -30, 24, 24));
    EXPECT_EQ(popup.frame(), rect(96, 0, 212, 50)) << "natural width wins; y never above 0";
}

TEST(AccountErrorPopup, PadBubbleAndIntegralFrame) {
    DeviceScope pad(platform::DeviceProfile::tablet());
    SErrorPopup popup;
    EXPECT_EQ(popup.label()->font().size, 18);
    EXPECT_EQ(popup.capWidth(), 60);
    popup.setText("Wrong");  // 5 of 9 points: 45 by 22.5, plus 30
    EXPECT_FLOAT_EQ(popup.naturalSize().height, 52.5f);
    popup.anchorToRect(rect(370, 30, 30, 32.5f));  // right 400, bottom 62.5
    // x = 400 + 12 - 312 = 100; y = 60.5; made integral: 60 to ceil(113) .
    EXPECT_EQ(popup.frame(), rect(100, 60, 312, 53));

    DeviceScope old(oldTablet());  // no idiom answer: a phone
    SErrorPopup phoneLike;
    EXPECT_EQ(phoneLike.label()->font().size, 12);
}

TEST(AccountLabel, InsetByDevice) {
    SLabel label(rect(0, 0, 100, 40));
    {
        DeviceScope phone(platform::DeviceProfile::phone());
        EXPECT_EQ(label.textRect(), rect(0, 10, 100, 30));
    }
    DeviceScope pad(platform::DeviceProfile::tablet());
    EXPECT_EQ(label.textRect(), rect(0, 15, 100, 25));
}

// Labels of 100, 120 and 80 points (font 10: 5 points a character), heights 20,
// 20 and 12, and a 40-point-high button of its own width.
struct BoxFixture {
    BoxFixture(float width) : box(new SHVBox(rect(0, 0, width, 40))) {
        a = add(20, 20, 'a');
        b = add(24, 20, 'b');
        c = add(16, 12, 'c');
    }
    lang::Ptr<Label> add(int characters, float height, char letter) {
        lang::Ptr<Label> l(new Label(rect(7, 3, 1, height)));
        l->setFont(Font{"OpenSans", 10});
        l->setText(std::string(characters, letter));
        box->addSubview(l);
        return l;
    }
    lang::Ptr<SHVBox> box;
    lang::Ptr<Label> a, b, c;
};

TEST(AccountHVBox, TwoRowsWhenTheLabelsDoNotFit) {
    BoxFixture f(280);
    f.box->layoutSubviews();
    // First row: 100 + 120 fit 280, centred at (280 - 220) / 2; the rest below the
    // first subview, starting where it starts.
    EXPECT_EQ(f.a->frame(), rect(30, 0, 100, 20));
    EXPECT_EQ(f.b->frame(), rect(130, 0, 120, 20));
    EXPECT_EQ(f.c->frame(), rect(30, 20, 80, 12));
}

TEST(AccountHVBox, OneCentredRowOnTheBottomEdge) {
    BoxFixture f(400);
    lang::Ptr<Button> tall(new Button(rect(0, 9, 10, 40)));
    f.box->addSubview(tall);
    f.box->setSpacing(4);
    f.box->layoutSubviews();
    // Content 100 + 120 + 80 + 10 + 3 spacings = 322: starts at 39.
    EXPECT_EQ(f.a->frame(), rect(39, 20, 100, 20));
    EXPECT_EQ(f.b->frame(), rect(143, 20, 120, 20));
    EXPECT_EQ(f.c->frame(), rect(267, 28, 80, 12));
    EXPECT_EQ(tall->frame(), rect(351, 0, 10, 40)) << "as high as the box: at the top";
}

TEST(AccountHVBox, LabelWidthsRoundToWholePoints) {
    lang::Ptr<SHVBox> box(new SHVBox(rect(0, 0, 100, 10)));
    lang::Ptr<Label> l(new Label(rect(0, 0, 1, 10)));
    l->setFont(Font{"OpenSans", 9});  // 4.5 points a character
    l->setText("abc");                // 13.5 -> 14
    box->addSubview(l);
    box->layoutSubviews();
    EXPECT_EQ(l->frame().width, 14);
    EXPECT_EQ(l->frame().x, 43);
}

TEST(AccountUtils, CentreOnPhonesOnly) {
    platform::View view(rect(10.3f, 5.5f, 400, 280));
    {
        DeviceScope pad(platform::DeviceProfile::tablet());
        SUtils::centerFrameInView(view);
        EXPECT_EQ(view.frame(), rect(10.3f, 5.5f, 400, 280));
    }
    DeviceScope phone(platform::DeviceProfile::phone());  // 320 x 568 points
    SUtils::centerFrameInView(view);
    EXPECT_EQ(view.frame(), rect(84, 5, 400, 281));
    DeviceScope old(oldTablet());  // 1024 points long, counted as a phone
    SUtils::centerFrameInView(view);
    EXPECT_EQ(view.frame().x, 312);
}

}  // namespace
