// The e-mail composer a pf::Launcher owns: shows the system's composer with one
// recipient, a subject and an HTML body, and reports how it ended. Main thread.
#pragma once

#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <mail/MailComposeViewController.h>
#include <pf/LauncherDelegate.h>
#include <ui/ViewController.h>

namespace pf {

class EmailerSender : public lang::Object, private platform::MailComposeDelegate {
public:
    EmailerSender();
    ~EmailerSender() override;

    // delegate: not owned; null stops reports.
    void setDelegate(LauncherDelegate* delegate) { delegate_ = delegate; }
    // Presents a composer from parent (animated). Without mail, or without a
    // parent, nothing happens and nothing is reported.
    void sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                   platform::ViewController* parent);

private:
    void mailComposeControllerDidFinish(platform::MailComposeViewController* controller, int result,
                                        bool hasError) override;

    LauncherDelegate* delegate_ = nullptr;
    // The composer on screen, so it can be disconnected when this sender dies first.
    lang::Ptr<platform::MailComposeViewController> composer_;
};

}  // namespace pf
