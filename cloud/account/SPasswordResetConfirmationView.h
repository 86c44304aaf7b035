// The screen that confirms a password reset request was sent.
#pragma once

#include <account/AccountScreen.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SPasswordResetConfirmationView : public AccountScreen {
public:
    static lang::Ptr<SPasswordResetConfirmationView> passwordResetConfirmationView();

    lang::Ptr<Button> okButton;
    lang::Ptr<Label> mainLabel, infoLabel;

private:
    SPasswordResetConfirmationView();
};

}  // namespace account
}  // namespace qvs
