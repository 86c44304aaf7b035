/*
 * Runs an ad from load to close. A load takes the next scripted outcome and reports it to the
 * delegate at a later pump; a fill makes the ad valid, which showing requires and uses up. The
 * screen object then calls back for the impression and the close.
 */
#include <adnetworks/FBFullScreenAd.h>

namespace platform {

using detail::later;

FBFullScreenAd::Script& FBFullScreenAd::script() {
    static Script* s = new Script();
    return *s;
}

void FBFullScreenAd::resetForTesting() { script() = Script(); }

FBFullScreenAd::FBFullScreenAd(const std::string& placement, bool rewarded)
    : placement_(placement), rewarded_(rewarded) {}

void FBFullScreenAd::load(const std::optional<std::string>& payload) {
    ++loads_;
    payload_ = payload;
    Script& s = script();
    s.lastAd = this;
    std::optional<AdNetworkError> error;
    if (!s.loads.empty()) {
        error = s.loads.front();
        s.loads.pop_front();
    }
    lang::Ptr<FBFullScreenAd> self(this);
    later([self, error] {
        // Set before the delegate is looked at, so an ad without one still becomes valid. A failed
        // load leaves the flag as it was.
        if (!error) self->valid_ = true;
        if (!self->delegate_) return;
        if (error)
            self->delegate_->didFailWithError(self.get(), *error);
        else
            self->delegate_->adDidLoad(self.get());
    });
}

bool FBFullScreenAd::showAdFromRootViewController(ViewController*) {
    if (!valid_) return false;
    lang::Ptr<FBFullScreenAd> self(this);
    const bool shown = screen_.present(
        rewarded_ ? FBRewardedVideoAd::KIND : FBInterstitialAd::KIND,
        [self] {
            if (self->delegate_) self->delegate_->willLogImpression(self.get());
        },
        [self](bool completed) {
            // The delegate is tested again before each call, since any of these reports may clear
            // it with setDelegate(nullptr). Completion comes before the close reports.
            if (completed && self->rewarded_ && self->delegate_) self->delegate_->videoComplete(self.get());
            if (self->delegate_) self->delegate_->willClose(self.get());
            if (self->delegate_) self->delegate_->didClose(self.get());
        });
    // Cleared only when the ad was really presented; after a refusal it stays valid and can be
    // tried again.
    if (shown) valid_ = false;  // an ad shows once
    return shown;
}

void FBFullScreenAd::clickNow() {
    if (delegate_) delegate_->didClick(this);
}

void FBFullScreenAd::closeNow(bool watchedToTheEnd) { screen_.close(watchedToTheEnd); }

}  // namespace platform
