/*
 * Looks up the account screens' texts by key, with English wording built in for when the
 * localisation has none. text() first takes the key's entry from the fallback table and then hands
 * both key and entry to Application::getLocalizedString, which makes the choice. The table is
 * filled once and only read afterwards.
 */
#include <account/AccountTexts.h>

#include <map>

#include <core/Application.h>

namespace qvs {
namespace account {

namespace {

// Returns the one shared table by reference, so lookups do not copy it. It is a function-local
// static, built on the first call, which makes it usable even while other static objects are being
// initialised.
const std::map<std::string, std::string>& fallbacks() {
    // Keys must be unique: for a repeated key std::map keeps the first entry and drops the later
    // one without an error. Some texts, such as " and" and " Privacy Policy.", begin with a space
    // that is part of the text; nothing here trims or adds spaces. Long texts are split into
    // adjacent literals that the language joins, so the space at the end of "48 " is needed.
    static const std::map<std::string, std::string> table = {
        {"wexel_id_email", "Email"},
        {"wexel_id_password", "Password"},
        {"wexel_id_forgot_password", "Forgot your password?"},
        {"wexel_id_sign_in", "SIGN IN"},
        {"wexel_id_birthday", "Date of Birth"},
        {"wexel_id_date_field_day", "Day"},
        {"wexel_id_date_field_month", "Month"},
        {"wexel_id_date_field_year", "Year"},
        {"wexel_id_agree_by_sign_in", "By registering, you are agreeing to our"},
        {"wexel_id_and", " and"},
        {"wexel_id_terms_of_service", "Terms of Service"},
        {"wexel_id_privacy_policy", " Privacy Policy."},
        {"wexel_id_sign_up_title", "REGISTER"},
        {"wexel_id_sign_up", "REGISTER"},
        {"wexel_id_continue", "CONTINUE"},
        {"wexel_id_gender", "Gender"},
        {"wexel_id_male", "Male"},
        {"wexel_id_female", "Female"},
        {"wexel_id_password_help_text", "Password must contain at least 8 characters"},
        {"wexel_id_validate_email_required", "Please enter your email address"},
        {"wexel_id_validate_password_required", "Please enter a password"},
        {"wexel_id_validate_email_invalid", "Please enter a valid email address"},
        {"wexel_id_wrong_email", "Email address not found"},
        {"wexel_id_email_taken", "This email address has already been registered"},
        {"wexel_id_wrong_password", "Wrong password"},
        {"wexel_id_request_new_password", "REQUEST NEW PASSWORD"},
        {"wexel_id_forgot_password_message", "Enter the email address associated with your account."},
        {"wexel_id_send_request", "SEND REQUEST"},
        {"wexel_id_reset_password_sent_title", "EMAIL HAS BEEN SENT!"},
        {"wexel_id_reset_password_message", "Please check your email for password reset information."},
        {"wexel_id_account_not_confirmed_title", "YOU HAVE NOT VERIFIED YOUR ACCOUNT YET!"},
        {"wexel_id_verification_mail_resent", "A verification email has been re-sent to:"},
        {"wexel_id_account_not_confirmed_message",
         "Please activate your account by clicking the verification link in the email from Wexel."},
        {"wexel_id_sign_up_success_title", "THANKS FOR REGISTERING!"},
        {"wexel_id_verification_mail_sent", "A verification email has been sent to:"},
        {"wexel_id_sign_up_success_message",
         "Please activate your account by clicking the verification link in the email from Wexel within 48 "
         "hours."},
        {"wexel_id_message_cannot_create_account_title", "SORRY!"},
        {"wexel_id_message_cannot_create_account", "We could not create your account."},
        {"wexel_id_velmar_help1", "Save scores, stars and achievements online!"},
        {"wexel_id_velmar_help4", "Continue playing on another device!"},
        {"wexel_id_velmar_help_ios", "Use the same characters and credits on your iPhone, iPod touch and iPad!"},
        {"wexel_id_month_jan", "Jan"},
        {"wexel_id_month_feb", "Feb"},
        {"wexel_id_month_mar", "Mar"},
        {"wexel_id_month_apr", "Apr"},
        {"wexel_id_month_may", "May"},
        {"wexel_id_month_jun", "Jun"},
        {"wexel_id_month_jul", "Jul"},
        {"wexel_id_month_aug", "Aug"},
        {"wexel_id_month_sep", "Sep"},
        {"wexel_id_month_oct", "Oct"},
        {"wexel_id_month_nov", "Nov"},
        {"wexel_id_month_dec", "Dec"},
    };
    return table;
}

}  // namespace

std::string AccountTexts::fallback(const std::string& key) {
    auto it = fallbacks().find(key);
    // An unknown key gives "" rather than an error, so a mistyped key goes unnoticed here.
    return it == fallbacks().end() ? std::string() : it->second;
}

std::string AccountTexts::text(const std::string& key) {
    // The fallback is looked up on every call, even if the bundle has the text. For
    // "wexel_id_month_jan" the call passes "Jan" as the default; for a key outside the table it
    // passes "".
    return Application::getLocalizedString(key, fallback(key));
}

}  // namespace account
}  // namespace qvs
