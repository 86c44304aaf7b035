// What a network adapter reports to the bridge that drives it. Main thread.
#pragma once

#include <string>

namespace qvs {
namespace ads {

class AdsSdkInterfaceDelegate {
public:
    virtual void onAdReady(bool ready) = 0;
    // code: a qvs::ads::ErrorCode, or the network's own code with its description.
    virtual void onAdError(int code, const std::string& message) = 0;
    // The code with its qvs::ads::errorToString name as the message.
    virtual void onAdError(int code) = 0;
    virtual void onAdShown() = 0;
    virtual void onAdHidden(bool completed) = 0;
    virtual void onClick() = 0;
    virtual void onAdSizeChanged(int width, int height) = 0;

protected:
    ~AdsSdkInterfaceDelegate() = default;
};

}  // namespace ads
}  // namespace qvs
