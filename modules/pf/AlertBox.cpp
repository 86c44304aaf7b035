// pf::AlertBox forwards to its implementation.
#include <pf/AlertBox.h>

#include <pf/AlertBoxImpl.h>

namespace pf {

// Owns the AlertBoxImpl and hands show calls on to it together with this box, which the listener
// later receives as its dialog.
AlertBox::AlertBox() : impl_(new AlertBoxImpl()) {}

// Defined here because unique_ptr needs the complete AlertBoxImpl to delete it.
AlertBox::~AlertBox() = default;

bool AlertBox::isSupported() { return true; }

void AlertBox::setButtonTitles(const std::vector<std::string>& titles) {
    if (&titles != &impl_->buttonTitles) impl_->buttonTitles = titles;
}

void AlertBox::show(const std::string& title, const std::string& message, int buttons,
                    AlertBoxListener* listener) {
    impl_->show(title, message, buttons, listener, this);
}

}  // namespace pf
