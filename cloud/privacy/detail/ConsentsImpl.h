// The consents service's worker side: the two requests and their answer handlers.
#pragma once

#include <memory>
#include <string>

#include <core/AsyncServiceBase.h>
#include <privacy/Consents.h>

namespace qvs {

class Consents::Impl : public core::AsyncServiceBase {
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> identity);
    ~Impl() override;

    void getConsents(const std::string& locale, const OnConsents& onSuccess, const OnError& onError);
    void updateAnswer(const std::string& consentId, const std::string& version, Answer answer,
                      const std::function<void()>& onSuccess, const OnError& onError);

private:
    std::shared_ptr<IdentitySessionBase> identity_;  // held for the service's life
};

}  // namespace qvs
