// The edit filter of a text field.
#include <pf/TextFieldDelegate.h>

#include <lang/Strings.h>

namespace pf {

// Binds one text field at a time to this filter by becoming its delegate, and moves text between
// UTF-8 outside and UTF-16 in the field. Detaching clears the old field's delegate just when it is
// still this object, so one set by others stays.
void TextFieldDelegate::setTextField(platform::TextField* field) {
    if (m_textView && m_textView->delegate == this) m_textView->delegate = nullptr;
    m_textView = field;
    if (field) field->delegate = this;
}

void TextFieldDelegate::setString(const std::string& text) {
    if (m_textView) m_textView->setText(lang::toUTF16(text));
}

std::string TextFieldDelegate::getString() const {
    return m_textView ? lang::toUTF8(m_textView->text()) : std::string();
}

bool TextFieldDelegate::shouldChangeCharacters(platform::TextField* field, size_t location, size_t length,
                                               const std::u16string& replacement) {
    std::u16string next = field->text();
    next.replace(location, length, replacement);
    const std::string text = lang::toUTF8(next);
    // A deletion inserts nothing and skips the veto; back() needs a non-empty string.
    if (!replacement.empty() && m_observer && !m_observer->isCharacterAccepted(text, replacement.back()))
        return false;
    if (m_observer) m_observer->onTextChanged(text);
    return true;
}

}  // namespace pf
