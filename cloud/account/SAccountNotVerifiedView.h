// The screen that asks the player to verify the account, naming the address the
// verification email went to.
#pragma once

#include <account/AccountScreen.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SAccountNotVerifiedView : public AccountScreen {
public:
    static lang::Ptr<SAccountNotVerifiedView> accountNotVerifiedView();

    lang::Ptr<Label> verificationEmail;
    lang::Ptr<Button> okButton;
    lang::Ptr<Label> PleaseActivateLabel, mainLabel, verificationEmailSent;

private:
    SAccountNotVerifiedView();
};

}  // namespace account
}  // namespace qvs
