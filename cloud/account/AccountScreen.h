// The base of the account screens: a view built from the screen's layout file in
// the bundle, its named controls, the looks every screen gets when loaded, and
// the helpers the screens share for error popups and taps. Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>

#include <account/Button.h>
#include <account/SErrorPopup.h>
#include <account/TextField.h>
#include <core/Exception.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace qvs {
namespace account {

class ScreenLayout;
struct LayoutNode;

class AccountScreen : public platform::View {
public:
    static constexpr const char* TITLE_FONT = "OpenSans-CondensedBold";
    static constexpr const char* TEXT_FONT = "OpenSans";

    ~AccountScreen() override;

    const std::string& screenClass() const { return class_; }
    // The control the layout names, null when there is none.
    lang::Ptr<platform::View> find(const std::string& name) const;
    // A tap on the screen (its tap recogniser), in the screen's coordinates.
    virtual void tapAt(float x, float y);
    // Closes every keyboard the screen has open.
    void endEditing();

protected:
    // Loads "<screenClass>.json" from the bundle and builds its views (see
    // ScreenLayout::load for the failures).
    explicit AccountScreen(const std::string& screenClass);

    // The named control of type T; throws qvs::Exception "Screen layout {0} has no
    // {1} named {2}" when the layout lacks it or gives another type.
    template <class T>
    lang::Ptr<T> control(const std::string& name, const char* typeName) const {
        lang::Ptr<platform::View> v = find(name);
        T* typed = dynamic_cast<T*>(v.get());
        if (!typed) throw Exception(lang::Format("Screen layout {0} has no {1} named {2}", class_, typeName, name));
        return lang::Ptr<T>(typed);
    }

    // What every screen does once built: the title font on the listed controls'
    // texts, the text font on every other label and text field (sizes kept), the
    // shrink-to-fit flag on the listed ones, the highlighted OK image on "okButton",
    // and the screen centred on a phone.
    void awakeFromLayout(const std::set<std::string>& titles, const std::set<std::string>& shrinking);

    // A new popup on top of the screen.
    lang::Ptr<SErrorPopup> addPopup();
    // Sets the popup's text and anchors it to the button's frame on this screen.
    void setPopupText(SErrorPopup& popup, const Button& button, const std::string& text);
    // The view is shown (it and its parents up to this screen) and the point falls on it.
    bool hits(const platform::View& view, float x, float y) const;
    static void toggle(platform::View& view) { view.setHidden(!view.isHidden()); }

private:
    lang::Ptr<platform::View> build(const LayoutNode& node);

    std::string class_;
    std::map<std::string, lang::Ptr<platform::View>> named_;
};

}  // namespace account
}  // namespace qvs
