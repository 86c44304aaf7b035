// The e-mail composer over the mail stand-in.
#include <pf/EmailerSender.h>

namespace pf {

// Runs the mail composer as its delegate: sendEmail configures and presents it, and the finish
// callback disconnects it, dismisses it and passes a result code to the LauncherDelegate.
// composer_ links the two, holding the composer whose callbacks still point here.
EmailerSender::EmailerSender() = default;

EmailerSender::~EmailerSender() {
    delegate_ = nullptr;
    if (composer_) composer_->setMailComposeDelegate(nullptr);
}

void EmailerSender::sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                              platform::ViewController* parent) {
    lang::Ptr<platform::MailComposeViewController> composer = platform::MailComposeViewController::create();
    if (!composer || !parent) return;
    composer->setMailComposeDelegate(this);
    composer->setToRecipients({recipient});
    composer->setSubject(subject);
    composer->setMessageBody(body, true);
    // A second send replaces the tracked composer, so the earlier one is disconnected first;
    // otherwise it would keep a pointer that the destructor can no longer clear.
    if (composer_) composer_->setMailComposeDelegate(nullptr);
    composer_ = composer;
    parent->presentViewController(composer, true);
}

void EmailerSender::mailComposeControllerDidFinish(platform::MailComposeViewController* controller, int result,
                                                   bool hasError) {
    controller->setMailComposeDelegate(nullptr);
    if (composer_.get() == controller) composer_ = nullptr;
    if (platform::ViewController* presenter = controller->presentingViewController())
        presenter->dismissViewController(true);
    if (!delegate_) return;
    // Stays the answer when neither test below applies. The error flag is tested first, so an
    // error together with RESULT_SENT still reports MAIL_ERROR.
    int code = LauncherDelegate::MAIL_OTHER;
    if (hasError) {
        code = LauncherDelegate::MAIL_ERROR;
    } else if (result == platform::MailComposeViewController::RESULT_SENT) {
        code = LauncherDelegate::MAIL_SENT;
    }
    delegate_->onMailComposeFinished(code);
}

}  // namespace pf
