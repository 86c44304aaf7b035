// Stand-in for the system's mail composer. Off by default (no mail account):
// create() then gives null. Tests turn it on and finish the composer as the user
// would (sent, cancelled, saved, failed), with or without an error. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace platform {

class MailComposeViewController;

// Told when the composer finishes; not owned by the controller.
class MailComposeDelegate {
public:
    // hasError: the platform gave an error object with the result.
    virtual void mailComposeControllerDidFinish(MailComposeViewController* controller, int result,
                                                bool hasError) = 0;

protected:
    ~MailComposeDelegate() = default;
};

class MailComposeViewController : public ViewController {
public:
    enum Result { RESULT_CANCELLED = 0, RESULT_SAVED = 1, RESULT_SENT = 2, RESULT_FAILED = 3 };
    static constexpr const char* KIND = "MailComposeViewController";

    // Null while mail is off.
    static lang::Ptr<MailComposeViewController> create();
    static void setMailAvailable(bool available);
    static bool isMailAvailable();

    void setMailComposeDelegate(MailComposeDelegate* delegate) { delegate_ = delegate; }
    void setToRecipients(const std::vector<std::string>& recipients) { recipients_ = recipients; }
    void setSubject(const std::string& subject) { subject_ = subject; }
    void setMessageBody(const std::string& body, bool isHTML) {
        body_ = body;
        html_ = isHTML;
    }
    const std::vector<std::string>& toRecipients() const { return recipients_; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    bool isHTML() const { return html_; }

    // The user ends the composer: the delegate, if any, is told.
    void finish(Result result, bool withError);

private:
    MailComposeViewController() : ViewController(KIND) {}

    MailComposeDelegate* delegate_ = nullptr;
    std::vector<std::string> recipients_;
    std::string subject_, body_;
    bool html_ = false;
};

}  // namespace platform
