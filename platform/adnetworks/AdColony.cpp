// The AdColony stand-in.
#include <adnetworks/AdColony.h>

#include <algorithm>

namespace platform {

using detail::later;

bool AdColonyInterstitial::showWithPresentingViewController(ViewController*) {
    if (expired_) return false;
    // The callbacks hold this reference, so the ad stays alive for them even if the caller drops
    // its own.
    lang::Ptr<AdColonyInterstitial> self(this);
    return screen_.present(
        KIND,
        [self] {
            if (self->open_) self->open_();
        },
        [self](bool) {
            // Runs a copy, so the block may call setClose() on this ad without destroying the
            // function being run.
            Block close = self->close_;
            if (close) close();
        });
}

// Differs from closeNow() only in the flag, which the close callback above ignores, so the close
// block runs the same way for both.
void AdColonyInterstitial::cancel() { screen_.close(false); }

void AdColonyInterstitial::expireNow() {
    // Set before the block runs, so the block already sees expired() as true and a new attempt to
    // show the ad is refused.
    expired_ = true;
    Block expire = expire_;
    if (expire) expire();
}

void AdColonyInterstitial::clickNow() {
    Block click = click_;
    if (click) click();
}

void AdColonyInterstitial::closeNow() { screen_.close(true); }

AdColony::Script& AdColony::script() {
    static Script* s = new Script();
    return *s;
}

// Assigns into the same object, so references obtained from script() stay valid and read the
// defaults.
void AdColony::resetForTesting() { script() = Script(); }

void AdColony::configureWithAppID(const std::string& appID, const std::vector<std::string>& zoneIDs,
                                  const ConfigureCompletion& completion) {
    Script& s = script();
    ++s.configurations;
    s.appID = appID;
    s.configuredZoneIDs = zoneIDs;
    std::vector<AdColonyZone> zones;
    for (const std::string& id : zoneIDs) {
        // With knownZones unset every zone passes. Asked for "a" and "b" with only "b" known, the
        // completion gets just "b"; the order is that of the request.
        const bool known = !s.knownZones || std::find(s.knownZones->begin(), s.knownZones->end(), id) !=
                                                s.knownZones->end();
        if (known) zones.push_back(AdColonyZone{id});
    }
    // Captured by value, because the arguments may be gone when the main thread pumps.
    later([completion, zones] {
        if (completion) completion(zones);
    });
}

void AdColony::requestInterstitialInZone(const std::string& zoneID, const Success& success, const Failure& failure) {
    Script& s = script();
    s.requestedZones.push_back(zoneID);
    std::optional<AdNetworkError> error;
    // The outcome is taken when the request is made, not when it is answered, so outcomes match
    // the order of requests. An empty queue and an entry without an error both mean a fill.
    if (!s.requests.empty()) {
        error = s.requests.front();
        s.requests.pop_front();
    }
    lang::Ptr<AdColonyInterstitial> ad;
    if (!error) {
        ad = new AdColonyInterstitial(zoneID);
        // Recorded before the success block runs, so a test can reach the ad ahead of the answer.
        // A failed request leaves the previous ad here.
        s.lastAd = ad;
    }
    later([success, failure, error, ad] {
        if (error) {
            if (failure) failure(*error);
        } else if (success) {
            success(ad);
        }
    });
}

}  // namespace platform
