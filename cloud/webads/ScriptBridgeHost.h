// What the script bridge needs of the ad web view controller that hosts it: the
// page's script evaluation, the controller's geometry and visibility, its close
// button, its modal second part, and its delegate's reports. Frames are in
// points, in the coordinates of the view's parent. Main thread only.
#pragma once

#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace platform {
class ViewController;
}

namespace qvs {
namespace ads {

class ScriptBridgeHost {
public:
    // A reference that keeps the host (and so the bridge) alive while a report
    // the host's delegate may answer by releasing it is under way.
    virtual lang::Ptr<lang::Object> keepAlive() = 0;
    virtual void evaluateScript(const std::string& script) = 0;

    virtual bool isFullScreen() const = 0;
    virtual bool isVisibilityChangeExpected() const = 0;
    virtual platform::Rect viewFrame() = 0;
    virtual void setViewFrame(const platform::Rect& frame) = 0;
    // The bounds of the view's parent; empty without one.
    virtual platform::Rect superviewBounds() = 0;
    // The main screen's bounds in points, as the device is held.
    virtual platform::Rect screenBounds() const = 0;
    // Half-transparent black behind an expanded ad, clear otherwise.
    virtual void setDimmedBackground(bool dimmed) = 0;
    // Sends the current position to the page (MRAID layout).
    virtual void layoutChanged() = 0;

    virtual void showCloseButtonNow() = 0;
    virtual void removeCloseButton() = 0;
    virtual void dismissSelf(bool animated) = 0;

    // Two-part expansion: presents a new controller showing url over the current
    // controller; its close area drawn by the ad when customClose.
    virtual void openSecondPart(const std::string& url, bool customClose) = 0;
    // On a second part: dismisses it without animation and lets its first part
    // collapse.
    virtual void closeSecondPart() = 0;
    // On a first part: dismisses its second part, if any, and drops it.
    virtual void releaseSecondPart() = 0;

    // Where an in-ad video is presented.
    virtual platform::ViewController& videoPresenter() = 0;
    // The in-ad video left the screen: the controller is visible again.
    virtual void videoPlayerDismissed() = 0;

    // The delegate's reports.
    virtual void reportExpanded() = 0;
    virtual void reportCollapsed() = 0;
    virtual void reportLinkClicked(const std::string& url) = 0;
    virtual void reportTrackEvent(const std::string& type, const std::string& id) = 0;
    virtual void reportOpenAppStore(const std::string& storeId) = 0;
    virtual void reportVideoStarted() = 0;
    virtual void reportVideoEnded(const std::string& videoId, float percentCompleted) = 0;

protected:
    ~ScriptBridgeHost() = default;
};

}  // namespace ads
}  // namespace qvs
