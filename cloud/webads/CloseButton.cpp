#include <webads/CloseButton.h>

namespace qvs {
namespace ads {

CloseButton::CloseButton(const std::string& normalImage, const std::string& highlightedImage,
                         std::function<void()> action)
    : normalImage_(normalImage), highlightedImage_(highlightedImage), action_(std::move(action)) {}

void CloseButton::tap() {
    // The action may remove and release this button.
    lang::Ptr<CloseButton> keep(this);
    std::function<void()> action = action_;
    if (action) action();
}

}  // namespace ads
}  // namespace qvs
