// The bridge from an SDK ad view to one network adapter: made for an ad type,
// it loads the adapter named after the network and forwards the adapter's
// reports to its listener. Main thread.
#pragma once

#include <memory>
#include <string>

namespace qvs {
namespace ads {

class AdsSdk {
public:
    enum Type { INTERSTITIAL = 0, BANNER = 1, REWARDED_VIDEO = 2 };

    class Listener {
    public:
        virtual void onAdReady(AdsSdk* sdk, bool ready) = 0;
        virtual void onAdShown(AdsSdk* sdk) = 0;
        virtual void onAdError(AdsSdk* sdk, int code, const std::string& message) = 0;
        virtual void onAdHidden(AdsSdk* sdk, bool completed) = 0;
        virtual void onClick(AdsSdk* sdk) = 0;
        virtual void onAdSizeChanged(AdsSdk* sdk, int width, int height) = 0;

    protected:
        ~Listener() = default;
    };

    struct Impl;

    explicit AdsSdk(int type);
    // The adapter is told to report no more, then dropped.
    ~AdsSdk();
    AdsSdk(const AdsSdk&) = delete;
    AdsSdk& operator=(const AdsSdk&) = delete;

    // Not owned; null silences the bridge.
    void setListener(Listener* listener);
    // Drops the current adapter and loads the one of name + "Sdk" with the
    // settings (a JSON object text); without one, error -7 then not ready.
    void load(const std::string& name, const std::string& settings);
    // Forwarded to the adapter; nothing without one.
    void poke();
    void present();
    void dismiss();

    int type() const;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ads
}  // namespace qvs
