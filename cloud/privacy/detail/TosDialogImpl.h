// The terms dialog's state and its request and alert handling.
#pragma once

#include <memory>
#include <string>

#include <privacy/Consents.h>
#include <privacy/TosDialog.h>
#include <privacy/detail/CallbackChannel.h>

namespace pf {
class AlertBox;
}

namespace qvs {

class TosDialog::Impl {
public:
    Impl(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale);

    void initialize(const std::function<void(TosState)>& onSuccess, const OnError& onError);
    void show(const std::function<void(TosState)>& onClosed);
    TosState getState() const;

private:
    std::shared_ptr<Consents> makeConsents();
    void onClick(int result, const std::function<void(TosState)>& onClosed);
    void read(const Consents::Consent& consent);

    std::shared_ptr<IdentitySessionBase> identity_;
    std::string locale_;  // as given, may be empty
    bool initialized_ = false;
    std::string title_;
    std::string body_;
    std::string termsButton_;
    std::string termsUrl_;
    std::string acceptButton_;
    std::string version_;
    Consents::Answer answer_ = Consents::NOT_ANSWERED;
    // Last: destroyed first, so no queued callback runs into the fields above.
    detail::CallbackChannel channel_;
};

}  // namespace qvs
