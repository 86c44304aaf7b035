// Receiver of the in-application store product page's events.
#pragma once

namespace pf {

class StoreListener {
public:
    virtual void onStoreFailed() = 0;
    virtual void onStoreOpened() = 0;
    virtual void onStoreClosed() = 0;

protected:
    ~StoreListener() = default;
};

}  // namespace pf
