// The ten reports an ad view makes to the ads service (its one listener). Main
// thread. "placement" is the view's placement at the time of the call.
#pragma once

#include <string>

namespace qvs {
namespace ads {

class View;

class ViewListener {
public:
    // state: a qvs::Ads::State value.
    virtual void stateChanged(View* view, int state, const std::string& placement) = 0;
    virtual void sizeChanged(View* view, int width, int height, const std::string& placement) = 0;
    virtual void clicked(View* view, const std::string& trackingId, const std::string& placement) = 0;
    virtual void videoClicked(View* view, int percent, const std::string& linkId, const std::string& placement) = 0;
    virtual void shown(View* view, const std::string& impressionId, const std::string& placement) = 0;
    virtual void videoCompleted(View* view, int percent, const std::string& adId, const std::string& placement) = 0;
    virtual void trackThirdParty(View* view, const std::string& url, const std::string& placement) = 0;
    virtual void linkClicked(View* view, const std::string& url, bool embeddable, const std::string& placement) = 0;
    // code: a qvs::ads::ErrorCode value, or another network's own.
    virtual void error(View* view, int code, const std::string& message) = 0;
    virtual void openAppStoreRequested(const std::string& appId) = 0;

protected:
    // Never deleted through this interface.
    ~ViewListener() = default;
};

}  // namespace ads
}  // namespace qvs
