// Store product page events, passed to the store-result callback of the last answer.
#pragma once

#include <pf/StoreListener.h>

namespace apprater {

class AppraterLaunchStoreListener : public pf::StoreListener {
public:
    void onStoreFailed() override;
    void onStoreOpened() override;
    void onStoreClosed() override {}
};

}  // namespace apprater
