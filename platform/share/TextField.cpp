// Edits of the text field stand-in.
#include <share/TextField.h>

#include <algorithm>

namespace platform {

bool TextField::replace(size_t location, size_t length, const std::u16string& replacement) {
    // The location is clamped first so the subtraction below cannot wrap: in a text of 5 units,
    // location 3 with length 10 becomes length 2. The delegate sees the clamped range.
    location = std::min(location, text_.size());
    length = std::min(length, text_.size() - location);
    if (delegate && !delegate->shouldChangeCharacters(this, location, length, replacement)) return false;
    text_.replace(location, length, replacement);
    return true;
}

bool TextField::deleteBackward() {
    if (text_.empty()) return false;
    return replace(text_.size() - 1, 1, std::u16string());
}

}  // namespace platform
