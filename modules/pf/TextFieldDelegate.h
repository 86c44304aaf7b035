// Connects a text field to a pf::TextInputObserver: insertions may be vetoed by
// their last character, every accepted edit (deletions too) is reported with the
// resulting text. Main thread only.
#pragma once

#include <string>

#include <pf/TextInputObserver.h>
#include <share/TextField.h>

namespace pf {

class TextFieldDelegate : public platform::TextField::Delegate {
public:
    // field: not owned; the delegate attaches itself. Null detaches.
    void setTextField(platform::TextField* field);
    // Not owned; null accepts every edit.
    void setObserver(TextInputObserver* observer) { m_observer = observer; }

    // UTF-8.
    void setString(const std::string& text);
    std::string getString() const;

    bool shouldChangeCharacters(platform::TextField* field, size_t location, size_t length,
                                const std::u16string& replacement) override;

private:
    platform::TextField* m_textView = nullptr;
    TextInputObserver* m_observer = nullptr;
};

}  // namespace pf
