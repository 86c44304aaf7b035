/*
 * Binds the controls of a confirmation message and fills its title and body from the text table.
 * The OK button gets neither a title nor an action here, so whoever shows the screen has to attach
 * what it does.
 */
#include <account/SPasswordResetConfirmationView.h>

#include <account/AccountTexts.h>

namespace qvs {
namespace account {

lang::Ptr<SPasswordResetConfirmationView> SPasswordResetConfirmationView::passwordResetConfirmationView() {
    return lang::Ptr<SPasswordResetConfirmationView>(new SPasswordResetConfirmationView());
}

SPasswordResetConfirmationView::SPasswordResetConfirmationView() : AccountScreen("SPasswordResetConfirmationView") {
    okButton = control<Button>("okButton", "button");
    mainLabel = control<Label>("mainLabel", "label");
    infoLabel = control<Label>("infoLabel", "label");
    mainLabel->setText(AccountTexts::text("wexel_id_reset_password_sent_title"));
    infoLabel->setText(AccountTexts::text("wexel_id_reset_password_message"));
    awakeFromLayout({"mainLabel"}, {"mainLabel", "infoLabel"});
}

}  // namespace account
}  // namespace qvs
