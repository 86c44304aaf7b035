// The mail composer stand-in.
#include <mail/MailComposeViewController.h>

namespace platform {
namespace {

// One process-wide switch decides whether create() gives a composer; turning it off later leaves
// existing composers usable, and finish() reports straight to the delegate.
bool g_available = false;

}  // namespace

lang::Ptr<MailComposeViewController> MailComposeViewController::create() {
    if (!g_available) return nullptr;
    return lang::Ptr<MailComposeViewController>(new MailComposeViewController());
}

void MailComposeViewController::setMailAvailable(bool available) { g_available = available; }

bool MailComposeViewController::isMailAvailable() { return g_available; }

void MailComposeViewController::finish(Result result, bool withError) {
    // Holds a reference during the call, so the delegate may release the controller.
    lang::Ptr<MailComposeViewController> self(this);
    if (delegate_) delegate_->mailComposeControllerDidFinish(this, result, withError);
}

}  // namespace platform
