// The screen shown when a request of the player could not reach the server; its
// texts are in its layout.
#pragma once

#include <account/AccountScreen.h>

namespace qvs {
namespace account {

class SNetworkFailureView : public AccountScreen {
public:
    static lang::Ptr<SNetworkFailureView> networkFailureView();

    lang::Ptr<Button> backButton;

private:
    SNetworkFailureView();
};

}  // namespace account
}  // namespace qvs
