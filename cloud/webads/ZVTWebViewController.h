// The on-screen side of one web-page ad: owns the web view, puts it on screen full
// screen (presented modally) or inline (a subview of the root controller's view),
// draws and times the close button, hides a full-screen ad after a set time
// unless tapped, reports loads, link clicks and visibility to its delegate, and
// hosts the page's script bridge. Frames are in points unless said otherwise.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <core/Timer.h>
#include <ui/ViewController.h>
#include <webads/AdsWebViewProvider.h>
#include <webads/CloseButton.h>
#include <webads/ScriptBridge.h>
#include <webads/ScriptBridgeHost.h>
#include <webads/ZVTWebViewControllerDelegate.h>

namespace qvs {
namespace ads {

class ZVTWebViewController : public platform::ViewController,
                             public platform::WebViewDelegate,
                             private ScriptBridgeHost {
public:
    enum Animation { SLIDE = 0, FADE = 1, FADE_IN = 2, NONE = 3 };
    static constexpr double SLIDE_SECONDS = 0.7;
    static constexpr double FADE_SECONDS = 0.3;
    static constexpr double CLOSE_FADE_SECONDS = 0.1;

    struct Color {
        float red = 0, green = 0, blue = 0, alpha = 0;
    };
    struct AnimationRecord {
        std::string name;  // "fade-in", "fade-out", "slide-in", "slide-out", "close-button"
        double duration;
    };

    // delegate: not owned, may be null. newsFeed: the placement is a news feed.
    ZVTWebViewController(ZVTWebViewControllerDelegate* delegate, bool newsFeed);
    // A controller serving as a video end card.
    static lang::Ptr<ZVTWebViewController> makeEndCard(ZVTWebViewControllerDelegate* delegate);
    ~ZVTWebViewController() override;

    void setDelegate(ZVTWebViewControllerDelegate* delegate) { delegate_ = delegate; }
    // Pixels; makes the controller inline and not closable.
    void setFrame(double x, double y, double w, double h);
    void setScale(double scale);
    // The ad's "uiProperties" JSON text.
    void setUIProperties(const std::string& json);
    void setRichMediaStandard(const std::string& name);
    void load(const std::string& url);
    // baseUrl: "" for none.
    void loadHTML(const std::string& html, const std::string& baseUrl);
    void reload();
    // Full screen over the top-most presented controller, inline in the root
    // controller's view; nothing without a key window.
    void present();
    void present(platform::ViewController& parent, std::function<void()> completion);
    void dismissAnimated(bool animated);
    void removeViewFromSuperview();
    bool visible();
    void setScrollable(bool scrollable);
    void executeJavaScript(const std::string& script, bool async);
    // Stops timers and animations, dismisses and drops a second part, detaches
    // the web view and the video player: no report follows. Also run at release.
    void shutDown();

    // --- the presentation framework's side (platform and tests)
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void doLayout();
    // Safe-area insets of a full-screen view, in points.
    void setSafeAreaInsets(float top, float left, float bottom, float right);
    // A tap on the web view (not on a control).
    void tapWebView();

    // --- state, for the owner and tests
    bool isFullScreen() const override { return fullScreen_; }
    bool isClosable() const { return closable_; }
    bool isLoaded() const { return loaded_; }
    bool isEndCard() const { return isEndCard_; }
    int animation() const { return animation_; }
    double closeButtonTimeoutSeconds() const { return closeButtonTimeoutSeconds_; }
    double hideTimeoutSeconds() const { return hideTimeoutSeconds_; }
    bool isVisibilityChangeExpected() const override { return visibilityChangeExpected_; }
    bool isCloseButtonTimerRunning() const { return closeButtonTimer_.isRunning(); }
    bool isHideTimerRunning() const { return hideTimer_.isRunning(); }
    bool hasTapRecognizer() const { return tapRecognizer_; }
    bool longPressDisabled() const { return longPressDisabled_; }
    CloseButton* closeButton() const { return closeButton_.get(); }
    AdsWebViewProvider& webView() { return *webView_; }
    ScriptBridge& bridge() { return bridge_; }
    const Color& backgroundColor() const { return background_; }
    ZVTWebViewController* secondPart() const { return secondPart_.get(); }
    const std::vector<AnimationRecord>& animations() const { return animations_; }
    platform::Rect safeBounds();

    // --- platform::WebViewDelegate
    void webViewDidFinishLoad() override;
    void webViewDidFailLoad(const std::string& domain, int code) override;
    bool shouldStartLoad(const std::string& url, int navigationType) override;

protected:
    void didPresent() override;
    void didDismiss() override;

private:
    void viewDidLoad();
    void ensureViewLoaded();
    void layoutCloseButton();
    void showCloseButtonAnimated(bool animated);
    void onCloseClicked();
    void animate(const std::string& name, double seconds, std::function<void()> done);
    void stopAnimations();
    void finishInlineDismissal();
    platform::ViewController* parentForPresentation();
    // Dismisses the second part, if any, shuts it down and cuts both links.
    void dropSecondPart();

    // ScriptBridgeHost
    lang::Ptr<lang::Object> keepAlive() override { return lang::Ptr<lang::Object>(this); }
    void evaluateScript(const std::string& script) override;
    platform::Rect viewFrame() override;
    void setViewFrame(const platform::Rect& frame) override;
    platform::Rect superviewBounds() override;
    platform::Rect screenBounds() const override;
    void setDimmedBackground(bool dimmed) override;
    void layoutChanged() override { doLayout(); }
    void showCloseButtonNow() override { showCloseButtonAnimated(false); }
    void removeCloseButton() override;
    void dismissSelf(bool animated) override { dismissAnimated(animated); }
    void openSecondPart(const std::string& url, bool customClose) override;
    void closeSecondPart() override;
    void releaseSecondPart() override;
    platform::ViewController& videoPresenter() override { return *this; }
    void videoPlayerDismissed() override;
    void reportExpanded() override;
    void reportCollapsed() override;
    void reportLinkClicked(const std::string& url) override;
    void reportTrackEvent(const std::string& type, const std::string& id) override;
    void reportOpenAppStore(const std::string& storeId) override;
    void reportVideoStarted() override;
    void reportVideoEnded(const std::string& videoId, float percentCompleted) override;

    ZVTWebViewControllerDelegate* delegate_;
    std::unique_ptr<AdsWebViewProvider> webView_;
    lang::Ptr<CloseButton> closeButton_;
    bool loaded_ = false;
    bool fullScreen_ = true;
    bool visibilityChangeExpected_ = false;
    bool dismissWhenVisible_ = false;
    bool isEndCard_ = false;
    bool closable_ = true;
    bool viewLoaded_ = false;
    bool tapRecognizer_ = false;
    bool longPressDisabled_ = false;
    bool inlineDismissing_ = false;
    double closeButtonTimeoutSeconds_ = 0;
    Timer closeButtonTimer_;
    double hideTimeoutSeconds_ = 0;
    Timer hideTimer_;
    int animation_ = SLIDE;
    Color background_;
    float safeTop_ = 0, safeLeft_ = 0, safeBottom_ = 0, safeRight_ = 0;
    ScriptBridge bridge_;
    // A first part's second part (owned) / a second part's first part (not owned).
    // A first part has at most one second part and cuts both links (dropSecondPart)
    // before it lets it go or dies, so firstPart_ never outlives the ad it names.
    lang::Ptr<ZVTWebViewController> secondPart_;
    ZVTWebViewController* firstPart_ = nullptr;
    std::vector<std::unique_ptr<Timer>> animationTimers_;
    int animationsFiring_ = 0;
    std::vector<AnimationRecord> animations_;
};

}  // namespace ads
}  // namespace qvs
