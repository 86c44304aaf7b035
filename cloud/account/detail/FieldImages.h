// The background images of the screens' fields in their normal and error states.
#pragma once

#include <account/ImageView.h>
#include <account/TextField.h>

namespace qvs {
namespace account {
namespace detail {

constexpr const char* DATE_NORMAL_IMAGE = "frostel_datemonthyear_button";
constexpr const char* DATE_OPEN_IMAGE = "frostel_datemonthyear_button_up";
constexpr const char* DATE_ERROR_IMAGE = "frostel_datemonthyear_button_error";

// The field and its left and right boxes in the error or the normal images.
void setFieldImages(TextField& field, ImageView& left, ImageView& right, bool error);

}  // namespace detail
}  // namespace account
}  // namespace qvs
