/*
 * Chains the email and password fields through their return keys and converts between plain text
 * and what the date fields show: a prefix of spaces goes on for display, and numberOf trims before
 * parsing.
 */
#include <account/detail/Fields.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qvs {
namespace account {
namespace detail {

void wireEmailAndPassword(TextField& email, TextField& password, const lang::Ptr<Button>& emailPadding,
                          const lang::Ptr<Button>& passwordPadding) {
    TextField* next = &password;  // both fields belong to the same screen, which outlives its callbacks
    email.setReturnKey(TextField::RETURN_NEXT);
    email.onReturn([next](TextField& field) {
        field.resignFirstResponder();
        next->becomeFirstResponder();
    });
    password.onReturn([](TextField& field) { field.resignFirstResponder(); });
    email.setRightView(emailPadding, true);
    password.setRightView(passwordPadding, true);
}

std::string dateFieldText(const std::string& value) { return "   " + value; }

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    // Some other character exists here, so the last search cannot fail: "  ab " gives first 2,
    // last 3, length 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

long numberOf(const std::string& text) {
    const std::string t = trimmed(text);
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str()) return 0;
    // strtol saturates at the limits of long, so text too large even for it still ends at the int
    // limits.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return n;
}

}  // namespace detail
}  // namespace account
}  // namespace qvs
