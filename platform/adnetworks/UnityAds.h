// Stand-in of the Unity Ads SDK: initialisation with a game id and the one
// extended delegate, placement states over time, readiness, showing, and the
// mediation metadata commits. Unscripted, every placement asked about turns
// ready at the first pump after initialisation (the delegate hears it), a shown
// ad starts at the next pump and finishes, completed, after 5 s. Tests set
// placement states and send any callback themselves. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <adnetworks/detail/FullScreenAd.h>

namespace platform {

class ViewController;

class UnityAdsExtendedDelegate {
public:
    virtual void unityAdsReady(const std::string& placementID) = 0;
    virtual void unityAdsDidError(int error, const std::string& message) = 0;
    virtual void unityAdsDidStart(const std::string& placementID) = 0;
    virtual void unityAdsDidFinish(const std::string& placementID, int finishState) = 0;
    virtual void unityAdsDidClick(const std::string& placementID) = 0;
    virtual void unityAdsPlacementStateChanged(const std::string& placementID, int oldState, int newState) = 0;

protected:
    ~UnityAdsExtendedDelegate() = default;
};

// The metadata a mediation layer commits before shows; each commit is recorded.
class UADSMediationMetaData {
public:
    void setName(const std::string& name) { entry_.name = name; }
    void setVersion(const std::string& version) { entry_.version = version; }
    void setOrdinal(int ordinal) { entry_.ordinal = ordinal; }
    void commit();

    struct Entry {
        std::string name, version;
        int ordinal = -1;  // -1: not set
    };
    static std::vector<Entry>& commits();

private:
    Entry entry_;
};

class UnityAds {
public:
    static constexpr const char* KIND = "UnityAds";
    enum PlacementState { READY = 0, NOT_AVAILABLE = 1, DISABLED = 2, WAITING = 3, NO_FILL = 4 };
    enum FinishState { FINISH_ERROR = 0, SKIPPED = 1, COMPLETED = 2 };

    // delegate: not retained; the SDK's one delegate from then on.
    static void initialize(const std::string& gameID, UnityAdsExtendedDelegate* delegate);
    static bool isInitialized();
    static bool isReady(const std::string& placementID);
    // A placement never asked about is NOT_AVAILABLE until initialised, then
    // WAITING until the first pump after, then READY.
    static int getPlacementState(const std::string& placementID);
    // Plays the placement's ad when ready; the delegate hears start and finish.
    static void show(ViewController* controller, const std::string& placementID);

    // Tests. A state set by a test stays until the next one (no automatic fill).
    static void setPlacementState(const std::string& placementID, int state);
    // The player ends the shown ad: finish with the state (the ad is dismissed).
    static void finishShown(int finishState);
    static bool isShowing();
    static UnityAdsExtendedDelegate* delegate();
    static const std::string& gameID();
    static int initializations();
    static const std::vector<std::string>& shows();
    static void resetForTesting();
};

}  // namespace platform
