// The ads service's record of one placement: its current ad map, timers,
// rectangle, flags, counters, state, listener links, view and requester.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ads/Ads.h>
#include <core/Timer.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {
namespace ads {

class AdRequester;
class View;

struct Ad {
    std::map<std::string, std::string> params;
    Timer refreshTimer;
    Timer displayTimer;
    int x = 0, y = 0, width = 0, height = 0;
    Ads::Renderer renderer;
    bool consumed = false;
    bool refetchRequested = false;
    bool rotating = false;
    bool showPending = false;
    bool takeNextPassback = false;
    bool passbackFlag = false;
    int maxConfigAds = 0;
    int configCounter = 0;
    std::string sdkName;
    std::string provider;
    std::string viewType;
    int unseenAds = 0;
    int64_t loadedAt = 0;  // ms since boot of the last READY answer
    std::function<void()> deferredImpression;
    bool awaitingRewardConfirmation = false;
    Ads::State state = Ads::FAILED;
    std::vector<std::string> impressionLinks;
    std::vector<std::string> clickLinks;
    lang::Ptr<lang::event::Link> stateLink;
    lang::Ptr<lang::event::Link> trackingLink;
    std::shared_ptr<View> view;
    std::shared_ptr<AdRequester> requester;
};

}  // namespace ads
}  // namespace qvs
