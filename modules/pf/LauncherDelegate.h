// Receiver of the mail composer's outcome.
#pragma once

namespace pf {

class LauncherDelegate {
public:
    enum MailResult { MAIL_ERROR = 0, MAIL_SENT = 1, MAIL_OTHER = 2 };
    // result: MAIL_ERROR (finished with an error), MAIL_SENT, or MAIL_OTHER
    // (cancelled, saved, failed without an error).
    virtual void onMailComposeFinished(int result) = 0;

protected:
    ~LauncherDelegate() = default;
};

}  // namespace pf
