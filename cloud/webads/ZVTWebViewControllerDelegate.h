// What an ad web view controller reports to its owner. Strings are UTF-8.
// Main thread.
#pragma once

#include <string>

namespace qvs {
namespace ads {

class ZVTWebViewControllerDelegate {
public:
    virtual void onWebViewHidden() = 0;
    virtual void onWebViewExpanded() = 0;
    virtual void onWebViewCollapsed() = 0;
    virtual void onWebViewLinkClicked(const std::string& url) = 0;
    virtual void onWexelTrackEvent(const std::string& type, const std::string& eventId) = 0;
    virtual void onVideoEnded(const std::string& videoId, float percentCompleted) = 0;
    virtual void onVideoStarted() = 0;
    virtual void onWebViewPageLoaded(bool success) = 0;
    virtual void onOpenAppStore(const std::string& storeId) = 0;

protected:
    ~ZVTWebViewControllerDelegate() = default;
};

}  // namespace ads
}  // namespace qvs
