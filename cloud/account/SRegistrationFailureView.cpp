/*
 * Builds the screen that reports a failed account creation: the constructor binds two labels and
 * the OK button to controls by name, fills both labels from AccountTexts and then calls
 * awakeFromLayout. The constructor is private, so callers get a screen from the static factory,
 * already held in a Ptr.
 */
#include <account/SRegistrationFailureView.h>

#include <account/AccountTexts.h>

namespace qvs {
namespace account {

lang::Ptr<SRegistrationFailureView> SRegistrationFailureView::registrationFailureView() {
    return lang::Ptr<SRegistrationFailureView>(new SRegistrationFailureView());
}

SRegistrationFailureView::SRegistrationFailureView() : AccountScreen("SRegistrationFailureView") {
    mainLabel = control<Label>("mainLabel", "label");
    cannotRegisterLabel = control<Label>("cannotRegisterLabel", "label");
    okButton = control<Button>("okButton", "button");
    mainLabel->setText(AccountTexts::text("wexel_id_message_cannot_create_account_title"));
    cannotRegisterLabel->setText(AccountTexts::text("wexel_id_message_cannot_create_account"));
    awakeFromLayout({"mainLabel"}, {"mainLabel", "cannotRegisterLabel"});
}

}  // namespace account
}  // namespace qvs
