// The in-app browser: a full-screen, landscape-only page under a toolbar (close,
// refresh, back, forward, share), presented over the top-most controller. A
// dismiss asked for during a present or dismiss transition is carried out when
// the transition ends. Appearance transitions finish on a later pump of the
// default event processor. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <adui/detail/BrowserHistory.h>
#include <lang/Ptr.h>
#include <movieplayer/ViewKit.h>
#include <ui/ViewController.h>
#include <webview/WebViewBackend.h>

namespace qvs {
namespace ads {

class ZVTBrowserController : public platform::ViewController, private platform::WebViewDelegate {
public:
    static constexpr const char* KIND = "ZVTBrowserController";
    // Web view set-up, as the platform numbers it.
    static constexpr int WEB_VIEW_AUTORESIZING_MASK = 18;  // flexible width and height
    static constexpr int WEB_VIEW_DATA_DETECTOR_TYPES = 1;  // phone numbers
    static constexpr int TOOLBAR_AUTORESIZING_MASK = 6;    // flexible width, right margin
    static constexpr int MODAL_TRANSITION_STYLE = 2;       // cross dissolve
    static constexpr int SUPPORTED_ORIENTATIONS = 24;      // the two landscape ones
    // Error the web engine reports for a frame load it interrupted itself.
    static constexpr const char* WEB_KIT_ERROR_DOMAIN = "WebKitErrorDomain";
    static constexpr int WEB_KIT_FRAME_LOAD_INTERRUPTED = 102;

    // onHidden: called once the browser has left the screen.
    explicit ZVTBrowserController(std::function<void()> onHidden);
    ~ZVTBrowserController() override;

    // No callback reaches the owner after this.
    void resetCallback() { onHidden_ = nullptr; }
    // Loads the text as a URL, with "http://" in front when it has no scheme.
    void load(const char* text);
    void present();
    void dismiss();

    // --- the presentation model's side
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear();
    void viewWillDisappear();
    void viewDidDisappear();
    void viewDidLayoutSubviews() { doLayout(); }
    int supportedInterfaceOrientations() const { return SUPPORTED_ORIENTATIONS; }
    bool shouldAutorotate() const { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const {
        return orientation == 3 || orientation == 4;
    }
    bool prefersStatusBarHidden() const { return true; }

    // --- what tests read
    platform::View* toolbar() const { return toolbar_.get(); }
    platform::WebViewBackend* webView() const { return webView_.get(); }
    platform::Button* closeButton() const { return closeButton_.get(); }
    platform::Button* refreshButton() const { return refreshButton_.get(); }
    platform::Button* backButton() const { return backButton_.get(); }
    platform::Button* forwardButton() const { return fwdButton_.get(); }
    platform::Button* actionButton() const { return actionButton_.get(); }
    platform::ActivityIndicator* spinner() const { return spinner_.get(); }
    bool backEnabled() const { return backEnabled_; }
    bool forwardEnabled() const { return fwdEnabled_; }
    const std::string& url() const { return url_; }
    int pendingLoads() const { return pendingLoads_; }
    bool isBeingPresentedOrDismissed() const { return isBeingPresentedOrDismissed_; }
    bool isErrorAlertOpen() const { return errorAlertOpen_; }
    bool isActionSheetOpen() const { return actionSheetOpen_; }

private:
    void didPresent() override;
    void didDismiss() override;

    void webViewDidFinishLoad() override;
    void webViewDidFailLoad(const std::string& domain, int code) override;
    bool shouldStartLoad(const std::string& url, int navigationType) override;

    void doLayout();
    void updateToolbar();
    void loadFinished();
    void goTo(const std::string& url);
    void closeTapped();
    void refreshTapped();
    void backTapped();
    void fwdTapped();
    void actionTapped();
    void actionSheetClosed(int buttonIndex);
    void showError(const std::string& message);
    // Runs fn on a later pump unless this controller is gone by then.
    void later(std::function<void(ZVTBrowserController&)> fn);

    lang::Ptr<platform::View> toolbar_;
    lang::Ptr<platform::WebViewBackend> webView_;
    lang::Ptr<platform::Button> closeButton_, refreshButton_, backButton_, fwdButton_, actionButton_;
    lang::Ptr<platform::ActivityIndicator> spinner_;
    std::function<void()> onHidden_;
    std::string url_;
    // The URL the text of the last load became (with "http://" when it had no
    // scheme); what "Open in Safari" hands to the system.
    std::string loadedUrl_;
    int pendingLoads_ = 0;
    bool isBeingPresentedOrDismissed_ = false;
    bool dismissWhenVisible_ = false;
    bool viewLoaded_ = false;
    bool backEnabled_ = false;
    bool fwdEnabled_ = false;
    bool errorAlertOpen_ = false;
    bool actionSheetOpen_ = false;
    detail::BrowserHistory history_;
    // Cleared on destruction; queued work and open alerts and sheets hold it.
    std::shared_ptr<ZVTBrowserController*> self_;
};

}  // namespace ads
}  // namespace qvs
