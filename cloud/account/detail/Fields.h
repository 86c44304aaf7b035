// Wiring shared by the screens' email and password fields.
#pragma once

#include <account/Button.h>
#include <account/TextField.h>

namespace qvs {
namespace account {
namespace detail {

// The email field's return key moves to the password field, the password
// field's closes the keyboard; both show their right padding button always.
void wireEmailAndPassword(TextField& email, TextField& password, const lang::Ptr<Button>& emailPadding,
                          const lang::Ptr<Button>& passwordPadding);
// "   " followed by value: how the date fields show a value.
std::string dateFieldText(const std::string& value);
// The text without leading and trailing white space.
std::string trimmed(const std::string& text);
// The leading whole number of the trimmed text, as the platform reads a number
// from text: 0 when there is none; clamped to the int range.
long numberOf(const std::string& text);

}  // namespace detail
}  // namespace account
}  // namespace qvs
