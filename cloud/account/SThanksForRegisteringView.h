// The registration success screen, naming the address the verification email
// went to.
#pragma once

#include <account/AccountScreen.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SThanksForRegisteringView : public AccountScreen {
public:
    static lang::Ptr<SThanksForRegisteringView> thanksForRegisteringView();

    lang::Ptr<Label> registrationEmail, emailSentLabel, pleaseActivateLabel, ThanksForRegisteringLabel;
    lang::Ptr<Button> okButton;

private:
    SThanksForRegisteringView();
};

}  // namespace account
}  // namespace qvs
