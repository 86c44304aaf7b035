/*
 * Warns the player of a scheduled erasure and cancels it when the alert is answered. initialize
 * asks an Eraser for the state and keeps the date; show needs that date and refuses to open
 * without it. The alert's answer leads to cancel, which either closes the dialog or first shows a
 * second alert about the failure. Alerts and erasers are kept alive by the callbacks that capture
 * them, since no member holds them.
 */
#include <privacy/ErasureDialog.h>

#include <privacy/ErasureDialogListener.h>
#include <privacy/detail/DeferredService.h>
#include <privacy/detail/ErasureDialogImpl.h>

#include <exception>

#include <core/Application.h>
#include <core/Log.h>
#include <lang/Analytics.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <pf/AlertBox.h>

namespace qvs {

namespace {

const char* const TAG = "ErasureDialog";
const char* const REFUSAL = "Erasure can not be cancelled";

// Puts the date into the title's pattern. It throws on a pattern that is not valid, and show
// relies on that to switch texts.
std::string renderTitle(const std::string& pattern, const std::string& date) {
    return lang::Format(pattern, date).toString();
}

}  // namespace

const char* const ErasureDialog::CANCEL_FAILED_MESSAGE =
    "The erasure could not be cancelled. Please try again later.";

ErasureDialog::Impl::Impl(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale)
    : identity_(std::move(identity)) {
    // Resolved once, at construction: a later change of the device's language does not reach this
    // dialog.
    const std::string candidate = locale.empty() ? Application::getLocale() : locale;
    locale_ = detail::resolveErasureLocale(candidate, detail::availableErasureLocales());
}

std::shared_ptr<Eraser> ErasureDialog::Impl::makeEraser() { return detail::makeDeferred(new Eraser(identity_)); }

void ErasureDialog::Impl::initialize(const std::function<void()>& onSuccess, const OnError& onError) {
    if (!pf::AlertBox::isSupported()) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Not supported on this platform");
        // Posted and not called directly, so the caller's onError does not run while initialize is
        // still on the stack.
        channel_.post([onError] { onError(FAILED, "Not supported"); });
        return;
    }
    // True only after an answer of SCHEDULED. Any other answer or a failure leaves it false, and
    // the next call asks the server again.
    if (initialized_) {
        channel_.post(onSuccess);
        return;
    }
    std::shared_ptr<Eraser> service = makeEraser();
    // Both callbacks hold service. An Eraser that is destroyed drops its callbacks, so with only
    // the local pointer the answer would be lost as soon as this method returns.
    service->getErasureState(
        [this, service, onSuccess, onError](const Eraser::Erasure& erasure) {
            // Only SCHEDULED can still be cancelled here. An erasure in progress, finished or
            // failed is reported as NOT_SCHEDULED, just like none at all.
            if (erasure.state == Eraser::SCHEDULED) {
                scheduledTime_ = erasure.scheduledErasure;
                initialized_ = true;
                channel_.post(onSuccess);
            } else {
                initialized_ = false;
                channel_.post([onError] { onError(NOT_SCHEDULED, "Not scheduled"); });
            }
        },
        [this, service, onError](Eraser::ErrorCode code, const std::string& message) {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Failed to get erasure state");
            // The codes must be mapped, not cast: INVALID_RESPONSE is 1 in Eraser, but 1 means
            // NOT_SCHEDULED here.
            const ErrorCode mapped = code == Eraser::REQUEST_FAILED ? REQUEST_FAILED : FAILED;
            channel_.post([onError, mapped, message] { onError(mapped, message); });
        });
}

void ErasureDialog::Impl::show(const std::function<void()>& onClosed) {
    if (!initialized_) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Attempt to show without prior init");
        // onClosed is still delivered, so a caller waiting for the dialog to close can go on.
        channel_.post(onClosed);
        return;
    }
    std::shared_ptr<pf::AlertBox> alert = std::make_shared<pf::AlertBox>();
    // The lambda's copy of alert keeps the box alive after show returns. The result is ignored
    // because the alert has a single button, and its answer means cancel.
    auto* listener = new ErasureDialogListener(
        [alert, this, onClosed](pf::AlertBox*, pf::AlertBox::Result) { cancel(onClosed); });
    texts_ = detail::loadErasureTexts(locale_);
    const std::string date = Application::formatDate(static_cast<double>(scheduledTime_));
    std::string title;
    try {
        title = renderTitle(texts_.title, date);
    } catch (const std::exception&) {
        // A shipped title that is no valid pattern: the English texts instead.
        texts_ = detail::englishErasureTexts();
        // The texts were replaced as a set, so title, body and button stay in one language.
        title = renderTitle(texts_.title, date);
    }
    alert->setButtonTitles({texts_.cancelButton});
    alert->show(title, texts_.body, pf::AlertBox::BUTTONS_CUSTOM, listener);
    lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "erasure_dialog_shown"}, {"locale", locale_}});
}

void ErasureDialog::Impl::cancel(const std::function<void()>& onClosed) {
    std::shared_ptr<Eraser> service = makeEraser();
    // The eraser calls back on the main thread: outcomes are called directly.
    service->cancelErasure(
        [service, onClosed] {
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Erasure cancelled");
            onClosed();
        },
        [this, service, onClosed](Eraser::ErrorCode, const std::string& message) {
            // The code alone does not tell a refusal from other failures, so the message is
            // searched; the phrase may stand anywhere in it. The flag is never cleared, so after
            // one refusal later failures on this dialog also close without the second alert.
            if (message.find(REFUSAL) != std::string::npos) cannotBeCancelled_ = true;
            qvs::log(TAG, __FILE__, __func__, __LINE__, "Failed to cancel erasure");
            // A refusal ends the game at once; any other failure must not pass for
            // a cancel that worked: the player is told before the dialog closes.
            if (cannotBeCancelled_) {
                onClosed();
            } else {
                showCancelFailed(onClosed);
            }
        });
}

// Puts off onClosed until the player has answered this alert. It does not try the cancel again;
// that takes another show.
void ErasureDialog::Impl::showCancelFailed(const std::function<void()>& onClosed) {
    std::shared_ptr<pf::AlertBox> alert = std::make_shared<pf::AlertBox>();
    auto* listener =
        new ErasureDialogListener([alert, onClosed](pf::AlertBox*, pf::AlertBox::Result) { onClosed(); });
    alert->show("", CANCEL_FAILED_MESSAGE, pf::AlertBox::BUTTONS_OK, listener);
}

ErasureDialog::ErasureDialog(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale)
    : impl_(new Impl(std::move(identity), locale)) {}

ErasureDialog::~ErasureDialog() = default;

void ErasureDialog::initialize(const std::function<void()>& onSuccess, const OnError& onError) {
    impl_->initialize(onSuccess, onError);
}

void ErasureDialog::show(const std::function<void()>& onClosed) { impl_->show(onClosed); }

bool ErasureDialog::cannotBeCancelled() const { return impl_->cannotBeCancelled(); }

}  // namespace qvs
