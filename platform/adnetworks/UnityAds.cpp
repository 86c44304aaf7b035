/*
 * Simulates an ads SDK in memory: one shared State holds the delegate, the placement states and
 * the ad on screen. Asking about a placement starts tracking it, and once initialize() has run a
 * queued function fills it, which lets show() present it. show() then puts up a FullScreenAd whose
 * callbacks bring start and finish to the delegate. Refusals in show() are queued, so the delegate
 * never hears them inside the call, whereas finishShown() reports before it returns.
 */
#include <adnetworks/UnityAds.h>

#include <memory>

namespace platform {
namespace {

using detail::later;

struct State {
    UnityAdsExtendedDelegate* delegate = nullptr;
    std::string gameID;
    int initializations = 0;
    std::map<std::string, int> states;
    std::map<std::string, bool> scripted;  // set by a test: no automatic fill
    std::vector<std::string> shows;
    std::string showing;
    // Non-null exactly while an ad shows; isShowing() and the refusal of a second show() rest on
    // it.
    std::unique_ptr<detail::FullScreenAd> screen;
};

State& state() {
    static State* s = new State();
    return *s;
}

std::vector<UADSMediationMetaData::Entry>& commitList() {
    static auto* c = new std::vector<UADSMediationMetaData::Entry>();
    return *c;
}

// Registers a placement the first time it is seen. Later calls return at once, so polling
// getPlacementState() queues one fill, not one per poll.
void track(const std::string& placement) {
    State& s = state();
    if (s.states.count(placement)) return;
    s.states[placement] = s.initializations ? UnityAds::WAITING : UnityAds::NOT_AVAILABLE;
    if (!s.initializations) return;
    later([placement] {
        State& st = state();
        // Checked again when the function runs: setPlacementState() may have scripted the
        // placement since, and the test's state must win over the fill.
        if (st.scripted[placement] || st.states[placement] != UnityAds::WAITING) return;
        st.states[placement] = UnityAds::READY;
        if (st.delegate) st.delegate->unityAdsPlacementStateChanged(placement, UnityAds::WAITING, UnityAds::READY);
        if (st.delegate) st.delegate->unityAdsReady(placement);
    });
}

}  // namespace

void UADSMediationMetaData::commit() { commitList().push_back(entry_); }

std::vector<UADSMediationMetaData::Entry>& UADSMediationMetaData::commits() { return commitList(); }

void UnityAds::initialize(const std::string& gameID, UnityAdsExtendedDelegate* delegate) {
    State& s = state();
    s.delegate = delegate;
    s.gameID = gameID;
    ++s.initializations;
    // Placements asked about before start to fill now.
    std::vector<std::string> waiting;
    // Collected first, because track() below changes the map this loop walks.
    for (auto& [placement, st] : s.states)
        if (st == NOT_AVAILABLE && !s.scripted[placement]) waiting.push_back(placement);
    for (const std::string& p : waiting) {
        // Erased so that track() takes it for a new placement: with initializations already
        // raised, it goes from NOT_AVAILABLE to WAITING and gets its fill queued.
        s.states.erase(p);
        track(p);
    }
}

bool UnityAds::isInitialized() { return state().initializations > 0; }

bool UnityAds::isReady(const std::string& placementID) { return getPlacementState(placementID) == READY; }

int UnityAds::getPlacementState(const std::string& placementID) {
    // Makes sure the entry exists; otherwise operator[] would insert 0, which is READY.
    track(placementID);
    return state().states[placementID];
}

void UnityAds::show(ViewController*, const std::string& placementID) {
    State& s = state();
    s.shows.push_back(placementID);
    // isReady() also tracks, so showing an unknown placement is refused but starts its fill when
    // initialised.
    if (!isReady(placementID) || s.screen) {
        const std::string p = placementID;
        later([p] {
            if (state().delegate) state().delegate->unityAdsDidError(7, "Placement " + p + " is not ready");
        });
        return;
    }
    s.screen.reset(new detail::FullScreenAd());
    s.showing = placementID;
    const std::string p = placementID;
    const bool shown = s.screen->present(
        KIND,
        [p] {
            if (state().delegate) state().delegate->unityAdsDidStart(p);
        },
        [p](bool completed) {
            // Releasing the screen before the delegate is told makes isShowing() false by then, so
            // the delegate may show another ad from unityAdsDidFinish().
            State& st = state();
            // The screen object goes after this call returns.
            std::shared_ptr<detail::FullScreenAd> gone(st.screen.release());
            later([gone] {});
            st.showing.clear();
            if (st.delegate) st.delegate->unityAdsDidFinish(p, completed ? COMPLETED : SKIPPED);
        });
    if (!shown) {
        s.screen.reset();
        s.showing.clear();
        later([p] {
            if (state().delegate) state().delegate->unityAdsDidError(7, "No view controller to show " + p);
        });
    }
}

void UnityAds::setPlacementState(const std::string& placementID, int newState) {
    State& s = state();
    s.scripted[placementID] = true;
    s.states[placementID] = newState;
}

void UnityAds::finishShown(int finishState) {
    State& s = state();
    if (!s.screen) return;
    const std::string p = s.showing;
    // Destroyed instead of closed, so the Closed callback cannot add a COMPLETED or SKIPPED of its
    // own to finishState.
    std::unique_ptr<detail::FullScreenAd> screen = std::move(s.screen);
    s.showing.clear();
    screen.reset();  // dismisses without its own close report
    if (s.delegate) s.delegate->unityAdsDidFinish(p, finishState);
}

bool UnityAds::isShowing() { return state().screen != nullptr; }
UnityAdsExtendedDelegate* UnityAds::delegate() { return state().delegate; }
const std::string& UnityAds::gameID() { return state().gameID; }
int UnityAds::initializations() { return state().initializations; }
const std::vector<std::string>& UnityAds::shows() { return state().shows; }

void UnityAds::resetForTesting() {
    State& s = state();
    s.screen.reset();
    s = State();
    commitList().clear();
}

}  // namespace platform
