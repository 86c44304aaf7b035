// The eraser service's worker side: the two requests and their answer handlers.
#pragma once

#include <memory>

#include <core/AsyncServiceBase.h>
#include <privacy/Eraser.h>

namespace qvs {

class Eraser::Impl : public core::AsyncServiceBase {
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> identity);
    ~Impl() override;

    void getErasureState(const OnErasure& onSuccess, const OnError& onError);
    void cancelErasure(const std::function<void()>& onSuccess, const OnError& onError);

private:
    std::shared_ptr<IdentitySessionBase> identity_;  // held for the service's life
};

}  // namespace qvs
