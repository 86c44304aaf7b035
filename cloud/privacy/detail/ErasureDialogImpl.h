// The erasure dialog's state and its request and alert handling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <privacy/Eraser.h>
#include <privacy/ErasureDialog.h>
#include <privacy/detail/CallbackChannel.h>
#include <privacy/detail/ErasureTexts.h>

namespace qvs {

class ErasureDialog::Impl {
public:
    Impl(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale);

    void initialize(const std::function<void()>& onSuccess, const OnError& onError);
    void show(const std::function<void()>& onClosed);
    bool cannotBeCancelled() const { return cannotBeCancelled_; }

private:
    std::shared_ptr<Eraser> makeEraser();
    void cancel(const std::function<void()>& onClosed);
    void showCancelFailed(const std::function<void()>& onClosed);

    std::shared_ptr<IdentitySessionBase> identity_;
    std::string locale_;  // resolved; "" means the English texts
    bool initialized_ = false;
    int64_t scheduledTime_ = 0;  // seconds since 1970
    bool cannotBeCancelled_ = false;
    detail::ErasureTexts texts_;
    // Last: destroyed first, so no queued callback runs into the fields above.
    detail::CallbackChannel channel_;
};

}  // namespace qvs
