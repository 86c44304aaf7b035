// A system text field as a state object: its text (UTF-16 units, as the platform
// counts ranges) and a delegate asked before every edit. Tests type, paste and
// delete through it. Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include <ui/View.h>

namespace platform {

class TextField : public View {
public:
    class Delegate {
    public:
        // range: [location, location + length) of the current text in UTF-16
        // units, to be replaced by replacement; false rejects the edit.
        virtual bool shouldChangeCharacters(TextField* field, size_t location, size_t length,
                                            const std::u16string& replacement) = 0;

    protected:
        ~Delegate() = default;
    };

    const std::u16string& text() const { return text_; }
    void setText(const std::u16string& text) { text_ = text; }
    Delegate* delegate = nullptr;  // not owned

    // The edits a user makes; each asks the delegate first and returns whether it
    // was applied. A range beyond the text is clamped to it.
    bool replace(size_t location, size_t length, const std::u16string& replacement);
    bool typeAtEnd(const std::u16string& typed) { return replace(text_.size(), 0, typed); }
    bool deleteBackward();

private:
    std::u16string text_;
};

}  // namespace platform
