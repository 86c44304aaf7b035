// The browser's views and layout, its presentation and transitions, and the
// toolbar's buttons with the share menu.
#include <adui/ZVTBrowserController.h>

#include <adui/ActionSheet.h>
#include <adui/AdsUtils.h>
#include <adui/Pasteboard.h>
#include <device/DeviceProfile.h>
#include <launcher/UrlLauncher.h>
#include <lang/EventProcessor.h>
#include <ui/Window.h>

namespace qvs {
namespace ads {
namespace {

// Builds the browser's views, sizes them, and takes the browser on and off the screen in two
// stages. present() and dismiss() hand the transition to AdsUtils; didPresent() and didDismiss()
// then run the "will" step at once and queue the "did" step through later(), so
// isBeingPresentedOrDismissed_ stays set between the two. A dismiss asked for while the browser is
// coming in is held in dismissWhenVisible_ until viewDidAppear(). Leaving the screen ends in
// viewDidDisappear(), which tells the owner through onHidden_.
constexpr float TOOLBAR_HEIGHT = 44;
constexpr float BUTTON_SIZE = 30;
constexpr float BUTTON_Y = 7;
// Distance between the left edges of neighbouring buttons: 30 points of button and a gap of 15.
// The same gap is left between the last button and the bar's right edge.
constexpr float BUTTON_STEP = 45;
constexpr float SPINNER_STEP = 40;
constexpr float CLOSE_X = 15;

// The pressed image is found by name: "ads_browser_back" is paired with "ads_browser_back_down",
// so each button needs both images.
lang::Ptr<platform::Button> makeButton(const char* image, std::function<void()> action) {
    lang::Ptr<platform::Button> button(new platform::Button());
    button->backgroundImage = image;
    button->highlightedImage = std::string(image) + "_down";
    button->onTouchUpInside = std::move(action);
    return button;
}

// The screen the browser covers: the key window's bounds, or the device's
// screen turned to landscape when there is no sized window.
platform::Rect screenBounds() {
    platform::Window* window = platform::Window::keyWindow();
    if (window && window->frame().width > 0 && window->frame().height > 0)
        return platform::Rect{0, 0, window->frame().width, window->frame().height};
    const platform::DeviceProfile& device = platform::currentDevice();
    const float w = device.widthPoints(), h = device.heightPoints();
    // The longer side becomes the width, so a device reporting 768 by 1024 gives a rectangle of
    // 1024 by 768.
    return platform::Rect{0, 0, w > h ? w : h, w > h ? h : w};
}

}  // namespace

ZVTBrowserController::ZVTBrowserController(std::function<void()> onHidden)
    : ViewController(KIND), onHidden_(std::move(onHidden)), self_(std::make_shared<ZVTBrowserController*>(this)) {
    // Made here and not in viewDidLoad(), so load() can start a page before the browser has been
    // presented.
    webView_ = platform::WebViewBackend::create(platform::Rect());
    webView_->setDelegate(this);
}

ZVTBrowserController::~ZVTBrowserController() {
    *self_ = nullptr;
    // The web view is reference-counted and can outlive this controller, so it must not go on
    // holding it as its delegate.
    webView_->setDelegate(nullptr);
}

// Queues fn with no delay. The queue holds only a weak reference, so waiting work does not prolong
// the controller's life.
void ZVTBrowserController::later(std::function<void(ZVTBrowserController&)> fn) {
    std::weak_ptr<ZVTBrowserController*> weak = self_;
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [weak, fn] {
            // Locking keeps the shared cell alive, not the controller, so the pointer inside is
            // tested as well: the destructor sets it to null.
            auto self = weak.lock();
            if (self && *self) fn(**self);
        },
        0.0f);
}

// Builds the toolbar and its buttons once. doLayout() calls this on every pass, and without the
// flag each pass would add a second set of views.
void ZVTBrowserController::viewDidLoad() {
    if (viewLoaded_) return;
    viewLoaded_ = true;
    toolbar_ = new platform::View();
    spinner_ = new platform::ActivityIndicator();
    closeButton_ = makeButton("ads_browser_back", [this] { closeTapped(); });
    refreshButton_ = makeButton("ads_browser_refresh", [this] { refreshTapped(); });
    backButton_ = makeButton("ads_browser_backward", [this] { backTapped(); });
    fwdButton_ = makeButton("ads_browser_forward", [this] { fwdTapped(); });
    actionButton_ = makeButton("ads_browser_open_in_browser", [this] { actionTapped(); });
    toolbar_->addSubview(closeButton_);
    toolbar_->addSubview(spinner_);
    toolbar_->addSubview(refreshButton_);
    toolbar_->addSubview(backButton_);
    toolbar_->addSubview(fwdButton_);
    toolbar_->addSubview(actionButton_);
    view()->addSubview(toolbar_);
    view()->addSubview(webView_);
    // A load started before the spinner existed was counted but could not be shown; this brings
    // the new spinner into line with the count.
    updateToolbar();
}

// Calls viewDidLoad() first because the frames below need the views to exist, whichever caller
// gets here first.
void ZVTBrowserController::doLayout() {
    viewDidLoad();
    const platform::Rect bounds = view()->frame();
    toolbar_->setFrame(platform::Rect{0, 0, bounds.width, TOOLBAR_HEIGHT});
    webView_->setFrame(platform::Rect{0, TOOLBAR_HEIGHT, bounds.width, bounds.height - TOOLBAR_HEIGHT});
    // Positions run leftwards from the bar's right edge, each taken from the one before. On a bar
    // 1024 wide: action 979, forward 934, back 889, refresh 844, and the spinner, with its shorter
    // step, 804.
    const float action = toolbar_->frame().width - BUTTON_STEP;
    const float forward = action - BUTTON_STEP;
    const float back = forward - BUTTON_STEP;
    const float refresh = back - BUTTON_STEP;
    const float spinner = refresh - SPINNER_STEP;
    actionButton_->setFrame(platform::Rect{action, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
    fwdButton_->setFrame(platform::Rect{forward, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
    backButton_->setFrame(platform::Rect{back, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
    refreshButton_->setFrame(platform::Rect{refresh, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
    spinner_->setFrame(platform::Rect{spinner, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
    closeButton_->setFrame(platform::Rect{CLOSE_X, BUTTON_Y, BUTTON_SIZE, BUTTON_SIZE});
}

void ZVTBrowserController::present() {
    // A dismiss asked for while the browser was already leaving sets this flag and nothing uses it
    // up; left set, it would close the new showing as soon as it appeared.
    dismissWhenVisible_ = false;
    // Set before presenting, because the presentation leads to viewWillAppear(), whose layout
    // reads this frame.
    view()->setFrame(screenBounds());
    AdsUtils::presentViewController(this, true);
}

// Loading stops and the count is cleared at once, even when the dismissal itself has to wait for a
// running transition. The spinner is tested because a dismiss may come before the views are built.
void ZVTBrowserController::dismiss() {
    webView_->stopLoading();
    if (spinner_) spinner_->stopAnimating();
    pendingLoads_ = 0;
    if (!isBeingPresentedOrDismissed_) {
        AdsUtils::dismissViewController(this, true);
    } else {
        dismissWhenVisible_ = true;
    }
}

// The second step waits for a later pump, so callers see the browser as in transition after
// present() returns.
void ZVTBrowserController::didPresent() {
    viewWillAppear();
    later([](ZVTBrowserController& c) { c.viewDidAppear(); });
}

void ZVTBrowserController::didDismiss() {
    viewWillDisappear();
    later([](ZVTBrowserController& c) { c.viewDidDisappear(); });
}

void ZVTBrowserController::viewWillAppear() {
    isBeingPresentedOrDismissed_ = true;
    doLayout();
}

void ZVTBrowserController::viewDidAppear() {
    // Has to be cleared before dismiss() is called below, which would otherwise see a running
    // transition and merely set dismissWhenVisible_ again.
    isBeingPresentedOrDismissed_ = false;
    if (dismissWhenVisible_) {
        dismissWhenVisible_ = false;
        dismiss();
    }
}

void ZVTBrowserController::viewWillDisappear() { isBeingPresentedOrDismissed_ = true; }

void ZVTBrowserController::viewDidDisappear() {
    isBeingPresentedOrDismissed_ = false;
    // The callback usually deletes the owner, which may release this controller.
    lang::Ptr<ZVTBrowserController> keep(this);
    if (onHidden_) {
        // Runs a copy, since a resetCallback() made from inside the call would otherwise destroy
        // the function while it is running.
        std::function<void()> callback = onHidden_;
        callback();
    }
}

void ZVTBrowserController::closeTapped() { dismiss(); }

// Counts the reload as a pending load, which keeps the spinner turning until a finish or failure
// takes it off again.
void ZVTBrowserController::refreshTapped() {
    webView_->reload();
    ++pendingLoads_;
    updateToolbar();
}

// The test is required: back() moves its index without checking. goTo() loads the page without
// recording a visit, so the pages ahead stay available to the forward button.
void ZVTBrowserController::backTapped() {
    if (history_.canGoBack()) goTo(history_.back());
}

void ZVTBrowserController::fwdTapped() {
    if (history_.canGoForward()) goTo(history_.forward());
}

void ZVTBrowserController::actionTapped() {
    if (actionSheetOpen_) return;
    ActionSheet sheet;
    sheet.buttons = {"Open in Safari", "Copy link"};
    if (!AdsUtils::interfaceIdiomIsIpad()) {
        // Taken before "Cancel" is added, so it is the index the new button will get: 2, after the
        // two choices.
        sheet.cancelButtonIndex = static_cast<int>(sheet.buttons.size());
        sheet.buttons.push_back("Cancel");
    }
    sheet.style = 1;
    const platform::Rect button = actionButton_->frame();
    const platform::Rect bar = toolbar_->frame();
    // The button's frame is relative to the toolbar, so the toolbar's origin is added to place the
    // sheet in the browser's view.
    sheet.fromRect = platform::Rect{bar.x + button.x, bar.y + button.y, button.width, button.height};
    sheet.animated = true;
    std::weak_ptr<ZVTBrowserController*> weak = self_;
    sheet.onButton = [weak](int index) {
        auto self = weak.lock();
        if (self && *self) (*self)->actionSheetClosed(index);
    };
    // Set before show(), so that an answer arriving during that call would still leave the flag
    // cleared.
    actionSheetOpen_ = true;
    ActionSheet::show(sheet);
}

// Any answer lets the menu open again; an index other than the two handled here, such as Cancel,
// does nothing more.
void ZVTBrowserController::actionSheetClosed(int buttonIndex) {
    actionSheetOpen_ = false;
    if (buttonIndex == 0) {
        // The system gets the web address the text was loaded as, never the bare
        // text, which the desktop's opener could take for a local file.
        const std::optional<AdsUtils::URL> url = AdsUtils::stringToURL(loadedUrl_.c_str());
        // A text that is a local path loads as a "file" URL, which fails this test and is not
        // handed over.
        if (url && (url->scheme == "http" || url->scheme == "https")) platform::UrlLauncher::openURL(url->text);
    } else if (buttonIndex == 1) {
        Pasteboard::general().setString(url_);
    }
}

}  // namespace ads
}  // namespace qvs
