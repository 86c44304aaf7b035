// Receiver of a text field's edits: may veto each by the last character typed,
// and is told the text the field will hold.
#pragma once

#include <cstdint>
#include <string>

namespace pf {

class TextInputObserver {
public:
    // text: the field's text after the edit (UTF-8); character: the last UTF-16
    // unit of the inserted string. False rejects the edit.
    virtual bool isCharacterAccepted(const std::string& text, uint16_t character) = 0;
    virtual void onTextChanged(const std::string& text) = 0;

protected:
    ~TextInputObserver() = default;
};

}  // namespace pf
