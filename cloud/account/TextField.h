// A text input field of the account screens: text, placeholder, font, background
// image, a right view, the return key, and the editing state with its callbacks.
// Only user edits (typeText) report a change; setText does not, as on the
// platform. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <account/Font.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace qvs {
namespace account {

class TextField : public platform::View {
public:
    enum ReturnKey { RETURN_DEFAULT, RETURN_NEXT, RETURN_DONE };
    using Callback = std::function<void(TextField&)>;

    explicit TextField(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    const std::string& text() const { return text_; }
    void setText(const std::string& text) { text_ = text; }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder) { placeholder_ = placeholder; }
    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    bool adjustsFontSizeToFitWidth() const { return shrinks_; }
    void setAdjustsFontSizeToFitWidth(bool shrinks) { shrinks_ = shrinks; }
    const std::string& background() const { return background_; }
    void setBackground(const std::string& image) { background_ = image; }
    bool isSecure() const { return secure_; }
    void setSecure(bool secure) { secure_ = secure; }
    ReturnKey returnKey() const { return returnKey_; }
    void setReturnKey(ReturnKey key) { returnKey_ = key; }

    // Shown at the right end of the field; always, or only while editing.
    const lang::Ptr<platform::View>& rightView() const { return rightView_; }
    bool rightViewAlways() const { return rightViewAlways_; }
    void setRightView(const lang::Ptr<platform::View>& view, bool always) {
        rightView_ = view;
        rightViewAlways_ = always;
    }

    void onEditingBegan(Callback callback) { began_ = std::move(callback); }
    void onEditingEnded(Callback callback) { ended_ = std::move(callback); }
    void onTextChanged(Callback callback) { changed_ = std::move(callback); }
    void onReturn(Callback callback) { returned_ = std::move(callback); }

    bool isFirstResponder() const { return editing_; }
    // Starts editing (keyboard up); false when already editing or hidden.
    bool becomeFirstResponder();
    // Ends editing (keyboard down); false when not editing.
    bool resignFirstResponder();
    // The player replaces the text: the change callback follows.
    void typeText(const std::string& text);
    // The player presses the return key.
    void pressReturn();

private:
    void call(const Callback& callback);

    std::string text_;
    std::string placeholder_;
    Font font_;
    bool shrinks_ = false;
    std::string background_;
    bool secure_ = false;
    ReturnKey returnKey_ = RETURN_DEFAULT;
    lang::Ptr<platform::View> rightView_;
    bool rightViewAlways_ = false;
    bool editing_ = false;
    Callback began_, ended_, changed_, returned_;
};

}  // namespace account
}  // namespace qvs
