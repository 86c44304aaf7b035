/*
 * Turns a screen's layout into a tree of views and gives that tree its common looks. The
 * constructor loads the layout and build() creates the views recursively, recording the named ones
 * in named_, which find() and the header's control() read. awakeFromLayout() goes over the
 * finished tree, so it has to run after construction and changes only the controls present at that
 * moment. The popup and hit helpers work in this screen's coordinates, however deeply a control is
 * nested.
 */
#include <account/AccountScreen.h>

#include <functional>

#include <account/ImageView.h>
#include <account/Label.h>
#include <account/PickerView.h>
#include <account/SHVBox.h>
#include <account/SLabel.h>
#include <account/SUtils.h>
#include <account/ScreenLayout.h>

namespace qvs {
namespace account {

namespace {

// The platform's default text size, for controls whose layout names no font.
constexpr float DEFAULT_TEXT_SIZE = 17;

// Any other name, the empty one included, means left.
Label::Alignment alignmentOf(const std::string& name) {
    if (name == "center") return Label::ALIGN_CENTER;
    if (name == "right") return Label::ALIGN_RIGHT;
    return Label::ALIGN_LEFT;
}

// Depth first, each view before its children; root itself is not passed to f.
void forEachDescendant(platform::View& root, const std::function<void(platform::View&)>& f) {
    for (const lang::Ptr<platform::View>& child : root.children()) {
        f(*child);
        forEachDescendant(*child, f);
    }
}

}  // namespace

AccountScreen::AccountScreen(const std::string& screenClass) : class_(screenClass) {
    const ScreenLayout layout = ScreenLayout::load(screenClass);
    setFrame(layout.frame());
    for (const LayoutNode& node : layout.views()) addSubview(build(node));
}

AccountScreen::~AccountScreen() = default;

lang::Ptr<platform::View> AccountScreen::build(const LayoutNode& node) {
    // A node without a font gets an empty font name at 17 points; awakeFromLayout later fills in
    // the name for labels and text fields and keeps the size.
    const Font font = node.hasFont ? node.font : Font{"", DEFAULT_TEXT_SIZE};
    lang::Ptr<platform::View> view;
    if (node.type == "label" || node.type == "slabel") {
        lang::Ptr<Label> label = node.type == "label" ? lang::Ptr<Label>(new Label()) : lang::Ptr<Label>(new SLabel());
        label->setText(node.text);
        label->setFont(font);
        label->setNumberOfLines(node.lines);
        // Only a limit of exactly one line turns wrapping off; 0, meaning as many lines as needed,
        // wraps.
        label->setWordWrap(node.lines != 1);
        label->setAlignment(alignmentOf(node.alignment));
        // Without a colour in the layout the label keeps its own default.
        if (!node.textColor.empty()) label->setTextColor(node.textColor);
        view = label;
    } else if (node.type == "button") {
        lang::Ptr<Button> button(new Button());
        button->setTitle(node.title);
        button->setTitleFont(font);
        button->setImage(node.image);
        button->setHighlightedImage(node.highlightedImage);
        view = button;
    } else if (node.type == "textField") {
        lang::Ptr<TextField> field(new TextField());
        field->setText(node.text);
        field->setPlaceholder(node.placeholder);
        field->setFont(font);
        field->setBackground(node.image);
        field->setSecure(node.secure);
        view = field;
    } else if (node.type == "imageView") {
        lang::Ptr<ImageView> image(new ImageView());
        image->setImage(node.image);
        view = image;
    } else if (node.type == "picker") {
        view = lang::Ptr<platform::View>(new PickerView());
    } else if (node.type == "hvbox") {
        view = lang::Ptr<platform::View>(new SHVBox());
    } else {
        // An unknown type becomes a plain container instead of an error; control() throws later if
        // a screen asks for it as a specific control.
        view = lang::Ptr<platform::View>(new platform::View());
    }
    view->setFrame(node.frame);
    view->setHidden(node.hidden);
    view->setAlpha(node.alpha);
    // A repeated name keeps the view built last. A parent is recorded before its children, so a
    // child of the same name replaces it in the map, though both stay in the tree.
    if (!node.name.empty()) named_[node.name] = view;
    for (const LayoutNode& child : node.views) view->addSubview(build(child));
    return view;
}

lang::Ptr<platform::View> AccountScreen::find(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? lang::Ptr<platform::View>() : it->second;
}

// Taps do nothing unless a screen overrides this.
void AccountScreen::tapAt(float, float) {}

void AccountScreen::endEditing() {
    forEachDescendant(*this, [](platform::View& v) {
        if (TextField* field = dynamic_cast<TextField*>(&v)) field->resignFirstResponder();
    });
}

void AccountScreen::awakeFromLayout(const std::set<std::string>& titles, const std::set<std::string>& shrinking) {
    // named_ turned round, from view to name, so the walk can look up each view it meets. Views
    // without a name get an empty one and match neither set.
    std::map<const platform::View*, std::string> names;
    for (const auto& entry : named_) names[entry.second.get()] = entry.first;
    forEachDescendant(*this, [&](platform::View& v) {
        auto it = names.find(&v);
        const std::string name = it == names.end() ? std::string() : it->second;
        const bool title = !name.empty() && titles.count(name) != 0;
        const bool shrinks = !name.empty() && shrinking.count(name) != 0;
        if (Label* label = dynamic_cast<Label*>(&v)) {
            label->setFont(Font{title ? TITLE_FONT : TEXT_FONT, label->font().size});
            if (shrinks) label->setAdjustsFontSizeToFitWidth(true);
        } else if (TextField* field = dynamic_cast<TextField*>(&v)) {
            // Text fields take the text font even when listed in titles.
            field->setFont(Font{TEXT_FONT, field->font().size});
            if (shrinks) field->setAdjustsFontSizeToFitWidth(true);
        } else if (Button* button = dynamic_cast<Button*>(&v)) {
            // Unlike labels, a button that is not listed keeps the title font build() gave it.
            if (title) button->setTitleFont(Font{TITLE_FONT, button->titleFont().size});
            if (shrinks) button->setTitleShrinksToFit(true);
            if (name == "okButton") button->setHighlightedImage("button_ok_down");
        }
    });
    SUtils::centerFrameInView(*this);
}

lang::Ptr<SErrorPopup> AccountScreen::addPopup() {
    lang::Ptr<SErrorPopup> popup(new SErrorPopup());
    addSubview(popup);
    return popup;
}

void AccountScreen::setPopupText(SErrorPopup& popup, const Button& button, const std::string& text) {
    popup.setText(text);
    // frameIn converts the button's frame to this screen's coordinates, which the popup shares as
    // a direct child.
    popup.anchorToRect(SUtils::frameIn(button, this));
}

bool AccountScreen::hits(const platform::View& view, float x, float y) const {
    // A hidden container hides what it holds, so each parent is checked. The walk stops before
    // this screen, whose own hidden flag is not considered.
    for (const platform::View* v = &view; v && v != this; v = v->parent()) {
        if (v->isHidden()) return false;
    }
    return SUtils::contains(SUtils::frameIn(view, this), x, y);
}

}  // namespace account
}  // namespace qvs
