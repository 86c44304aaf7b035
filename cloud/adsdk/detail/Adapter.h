// What every network adapter shares: the delegate it reports to (not owned,
// null once the bridge let go) and a weak handle on itself for the network's
// later callbacks, which then reach a live adapter or nothing.
#pragma once

#include <memory>
#include <string>

#include <adsdk/AdsSdkInterface.h>
#include <adsdk/AdsSdkInterfaceDelegate.h>

namespace qvs {
namespace ads {
namespace detail {

class AdapterBase : public AdsSdkInterface {
public:
    void setDelegate(AdsSdkInterfaceDelegate* delegate) override { delegate_ = delegate; }

protected:
    void ready(bool value) {
        if (delegate_) delegate_->onAdReady(value);
    }
    void error(int code) {
        if (delegate_) delegate_->onAdError(code);
    }
    void error(int code, const std::string& message) {
        if (delegate_) delegate_->onAdError(code, message);
    }
    void shown() {
        if (delegate_) delegate_->onAdShown();
    }
    void hidden(bool completed) {
        if (delegate_) delegate_->onAdHidden(completed);
    }
    void click() {
        if (delegate_) delegate_->onClick();
    }

    AdsSdkInterfaceDelegate* delegate_ = nullptr;
};

// For adapters that the network calls back through blocks: made only as a
// shared_ptr (createSdk), they hand the blocks a weak handle.
template <class Self>
class Adapter : public AdapterBase, public std::enable_shared_from_this<Self> {
protected:
    std::weak_ptr<Self> weakSelf() { return std::static_pointer_cast<Self>(this->shared_from_this()); }
};

// The settings value of key, "" when absent.
inline std::string setting(const AdsSdkInterface::Settings& s, const char* key) {
    auto it = s.find(key);
    return it == s.end() ? std::string() : it->second;
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
