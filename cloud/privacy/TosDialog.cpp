/*
 * Runs the terms alert from one consent record: initialize fetches the list and copies the "tos"
 * entry into the fields, show puts those texts up, and onClick acts on the pressed button.
 * TosDialog forwards its calls to Impl. Outcomes known without a request, and those that follow a
 * button press, go through channel_ and arrive at a later pump, while the answers to the consents
 * request are passed on directly. The request and alert callbacks hold a plain this, so they do
 * not keep the dialog alive.
 */
#include <privacy/TosDialog.h>

#include <privacy/TosDialogListener.h>
#include <privacy/detail/DeferredService.h>
#include <privacy/detail/TosDialogImpl.h>

#include <lang/Analytics.h>
#include <lang/Log.h>
#include <pf/AlertBox.h>
#include <pf/Launcher.h>

namespace qvs {

namespace {

const char* const TOS_CONSENT_ID = "tos";
const char* const TAG = "TosDialog";

}  // namespace

TosDialog::Impl::Impl(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale)
    : identity_(std::move(identity)), locale_(locale) {}

// The callbacks given to the service capture the returned pointer, so the service lives until the
// last copy of them is destroyed.
std::shared_ptr<Consents> TosDialog::Impl::makeConsents() { return detail::makeDeferred(new Consents(identity_)); }

TosDialog::TosState TosDialog::Impl::getState() const {
    // Without this test an unread dialog would pass for NOT_ACCEPTED, because answer_ starts as
    // NOT_ANSWERED.
    if (!initialized_) return NOT_INITIALIZED;
    // NO, OBSOLETE and NOT_ANSWERED all count as not accepted.
    return answer_ == Consents::YES ? ACCEPTED : NOT_ACCEPTED;
}

// Sections with other ids are skipped, a missing one leaves its field as it was, and of two with
// the same id the later wins.
void TosDialog::Impl::read(const Consents::Consent& consent) {
    version_ = consent.version;
    answer_ = consent.answer;
    for (const Consents::Section& s : consent.sections) {
        if (s.id == "title") {
            title_ = s.text;
        } else if (s.id == "body") {
            body_ = s.text;
        } else if (s.id == "button-accept") {
            acceptButton_ = s.text;
        } else if (s.id == "button-tos") {
            termsButton_ = s.text;
            termsUrl_ = s.url;
        }
    }
    initialized_ = true;
}

void TosDialog::Impl::initialize(const std::function<void(TosState)>& onSuccess, const OnError& onError) {
    if (!pf::AlertBox::isSupported()) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Not supported on this platform");
        channel_.post([onError] { onError(FAILED, "Not supported"); });
        return;
    }
    if (initialized_) {
        const TosState state = getState();
        channel_.post([onSuccess, state] { onSuccess(state); });
        return;
    }
    std::shared_ptr<Consents> service = makeConsents();
    // The service calls back on the main thread: outcomes are called directly.
    service->getConsents(
        locale_,
        [this, service, onSuccess, onError](const std::vector<Consents::Consent>& list) {
            // The first entry with the id decides; the return keeps the error below from following
            // a success.
            for (const Consents::Consent& c : list) {
                if (c.consentId != TOS_CONSENT_ID) continue;
                read(c);
                onSuccess(getState());
                return;
            }
            onError(FAILED, "Missing tos consent!");
        },
        [service, onError](Consents::ErrorCode code, const std::string& message) {
            // BAD_REQUEST and INVALID_RESPONSE both become FAILED; the service's message is passed
            // on unchanged.
            onError(code == Consents::REQUEST_FAILED ? REQUEST_FAILED : FAILED, message);
        });
}

void TosDialog::Impl::show(const std::function<void(TosState)>& onClosed) {
    if (!initialized_) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Attempt to show without prior init");
        const TosState state = getState();
        channel_.post([onClosed, state] { onClosed(state); });
        return;
    }
    std::shared_ptr<pf::AlertBox> alert = std::make_shared<pf::AlertBox>();
    // The callback owns a share of the alert, so the alert outlives this function for as long as
    // the listener keeps the callback.
    auto* listener = new TosDialogListener([alert, this, onClosed](pf::AlertBox*, pf::AlertBox::Result result) {
        onClick(result, onClosed);
    });
    // The order is tied to onClick: the first title reports RESULT_CUSTOM (accept), the second
    // RESULT_CUSTOM + 1 (terms page). Swapping them would swap the actions.
    alert->setButtonTitles({acceptButton_, termsButton_});
    alert->show(title_, body_, pf::AlertBox::BUTTONS_CUSTOM, listener);
    lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "tos_dialog_shown"}, {"locale", locale_}});
}

void TosDialog::Impl::onClick(int result, const std::function<void(TosState)>& onClosed) {
    if (result == pf::AlertBox::RESULT_CUSTOM + 1) {
        lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "tos_dialog_url_opened"}});
        pf::Launcher().openURL(termsUrl_);
        // Opening the page changes no answer, so an unaccepted state stays NOT_ACCEPTED and
        // GDPRContext::showTos puts the alert up again.
        const TosState state = getState();
        channel_.post([onClosed, state] { onClosed(state); });
    } else if (result == pf::AlertBox::RESULT_CUSTOM) {
        // Accepted for the rest of the run, whether or not the server takes it.
        answer_ = Consents::YES;
        lang::analytics::analyticsEvent("gdpr_api", {{"gdpr_event", "tos_dialog_accepted"}});
        std::shared_ptr<Consents> service = makeConsents();
        // The version sent is the one read with the texts, so the answer refers to the terms that
        // were shown.
        service->updateAnswer(
            TOS_CONSENT_ID, version_, Consents::YES,
            [this, service, onClosed] {
                const TosState state = getState();
                channel_.post([onClosed, state] { onClosed(state); });
            },
            [this, service, onClosed](Consents::ErrorCode, const std::string& message) {
                lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "Failed to update answer: %s",
                               message.c_str());
                // Still ACCEPTED, as answer_ was set before the request: a failed update does not
                // bring the alert back in this dialog.
                const TosState state = getState();
                channel_.post([onClosed, state] { onClosed(state); });
            });
    }
}

TosDialog::TosDialog(std::shared_ptr<IdentitySessionBase> identity, const std::string& locale)
    : impl_(new Impl(std::move(identity), locale)) {}

TosDialog::~TosDialog() = default;

void TosDialog::initialize(const std::function<void(TosState)>& onSuccess, const OnError& onError) {
    impl_->initialize(onSuccess, onError);
}

void TosDialog::show(const std::function<void(TosState)>& onClosed) { impl_->show(onClosed); }

TosDialog::TosState TosDialog::getState() const { return impl_->getState(); }

}  // namespace qvs
