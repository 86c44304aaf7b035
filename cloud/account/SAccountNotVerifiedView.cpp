/*
 * Builds the screen by looking its controls up by name in the layout and filling three labels from
 * the text table. It sets no text on verificationEmail, so the address has to come from the code
 * that shows the screen.
 */
#include <account/SAccountNotVerifiedView.h>

#include <account/AccountTexts.h>

namespace qvs {
namespace account {

lang::Ptr<SAccountNotVerifiedView> SAccountNotVerifiedView::accountNotVerifiedView() {
    return lang::Ptr<SAccountNotVerifiedView>(new SAccountNotVerifiedView());
}

// The lookups come first because the setText calls below go straight through the pointers they
// return.
SAccountNotVerifiedView::SAccountNotVerifiedView() : AccountScreen("SAccountNotVerifiedView") {
    verificationEmail = control<Label>("verificationEmail", "label");
    okButton = control<Button>("okButton", "button");
    PleaseActivateLabel = control<Label>("PleaseActivateLabel", "label");
    mainLabel = control<Label>("mainLabel", "label");
    verificationEmailSent = control<Label>("verificationEmailSent", "label");
    mainLabel->setText(AccountTexts::text("wexel_id_account_not_confirmed_title"));
    verificationEmailSent->setText(AccountTexts::text("wexel_id_verification_mail_resent"));
    PleaseActivateLabel->setText(AccountTexts::text("wexel_id_account_not_confirmed_message"));
    awakeFromLayout({"mainLabel"}, {});
}

}  // namespace account
}  // namespace qvs
