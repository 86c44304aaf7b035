/*
 * Switches a text field and its two side image views together between normal and error pictures,
 * so one flag decides all three.
 */
#include <account/detail/FieldImages.h>

namespace qvs {
namespace account {
namespace detail {

void setFieldImages(TextField& field, ImageView& left, ImageView& right, bool error) {
    field.setBackground(error ? "frostel_textbox_error" : "frostel_textbox");
    left.setImage(error ? "frostel_textbox_error_left" : "frostel_textbox_left");
    right.setImage(error ? "frostel_textbox_error_right" : "frostel_textbox_right");
}

}  // namespace detail
}  // namespace account
}  // namespace qvs
