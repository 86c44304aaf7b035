/*
 * Binds the back button and sets no text or action on it, which leaves its behaviour to the code
 * showing the screen.
 */
#include <account/SNetworkFailureView.h>

namespace qvs {
namespace account {

lang::Ptr<SNetworkFailureView> SNetworkFailureView::networkFailureView() {
    return lang::Ptr<SNetworkFailureView>(new SNetworkFailureView());
}

SNetworkFailureView::SNetworkFailureView() : AccountScreen("SNetworkFailureView") {
    backButton = control<Button>("backButton", "button");
    awakeFromLayout({}, {});
}

}  // namespace account
}  // namespace qvs
