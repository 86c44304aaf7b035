// The bridge's inside: its adapter, the delegate object the adapter reports to,
// the type, and the settings reader.
#pragma once

#include <memory>
#include <string>

#include <adsdk/AdsSdk.h>
#include <adsdk/AdsSdkInterface.h>
#include <adsdk/AdsSdkInterfaceDelegate.h>

namespace qvs {
namespace ads {

// Forwards an adapter's reports to the bridge's listener, naming the bridge.
class AdsSdkDelegate : public AdsSdkInterfaceDelegate {
public:
    explicit AdsSdkDelegate(AdsSdk* iface) : iface_(iface) {}
    void setListener(AdsSdk::Listener* listener) { listener_ = listener; }

    void onAdReady(bool ready) override;
    void onAdError(int code, const std::string& message) override;
    void onAdError(int code) override;
    void onAdShown() override;
    void onAdHidden(bool completed) override;
    void onClick() override;
    void onAdSizeChanged(int width, int height) override;

private:
    AdsSdk* iface_;                         // the owning bridge
    AdsSdk::Listener* listener_ = nullptr;  // not owned; null: reports are dropped
};

struct AdsSdk::Impl {
    std::shared_ptr<AdsSdkInterface> adapter;  // null until loaded
    std::unique_ptr<AdsSdkDelegate> delegate;
    int type;

    // The members of a JSON object text as strings: a string as itself, any
    // other value as its compact JSON text. Bad text is logged; what was read
    // before the fault is returned.
    static AdsSdkInterface::Settings jsonToDictionary(const std::string& settings);
};

}  // namespace ads
}  // namespace qvs
