// The screen that says the account could not be created.
#pragma once

#include <account/AccountScreen.h>
#include <account/Label.h>

namespace qvs {
namespace account {

class SRegistrationFailureView : public AccountScreen {
public:
    static lang::Ptr<SRegistrationFailureView> registrationFailureView();

    lang::Ptr<Label> mainLabel, cannotRegisterLabel;
    lang::Ptr<Button> okButton;

private:
    SRegistrationFailureView();
};

}  // namespace account
}  // namespace qvs
