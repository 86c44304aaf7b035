/*
 * Builds the screen shown after a successful registration: the constructor binds four labels and
 * the OK button by name, sets three fixed texts from AccountTexts and then calls awakeFromLayout.
 */
#include <account/SThanksForRegisteringView.h>

#include <account/AccountTexts.h>

namespace qvs {
namespace account {

lang::Ptr<SThanksForRegisteringView> SThanksForRegisteringView::thanksForRegisteringView() {
    return lang::Ptr<SThanksForRegisteringView>(new SThanksForRegisteringView());
}

SThanksForRegisteringView::SThanksForRegisteringView() : AccountScreen("SThanksForRegisteringView") {
    registrationEmail = control<Label>("registrationEmail", "label");
    emailSentLabel = control<Label>("emailSentLabel", "label");
    pleaseActivateLabel = control<Label>("pleaseActivateLabel", "label");
    ThanksForRegisteringLabel = control<Label>("ThanksForRegisteringLabel", "label");
    okButton = control<Button>("okButton", "button");
    // The constructor takes no address, so registrationEmail gets no text from it; the label is
    // public and the code that shows the screen can fill it in.
    ThanksForRegisteringLabel->setText(AccountTexts::text("wexel_id_sign_up_success_title"));
    emailSentLabel->setText(AccountTexts::text("wexel_id_verification_mail_sent"));
    pleaseActivateLabel->setText(AccountTexts::text("wexel_id_sign_up_success_message"));
    awakeFromLayout({"ThanksForRegisteringLabel"}, {});
}

}  // namespace account
}  // namespace qvs
