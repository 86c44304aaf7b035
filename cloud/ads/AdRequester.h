// The client side of the ad protocol for one placement: asks the ad server for
// an ad ("ad"), flattens the answer into the ad map, reports each change of its
// request state through its own event, and sends the service's tracking posts
// ("track/..."). Made and owned (shared) by the ad manager, on the main thread;
// the answers are read on the ads service's worker thread and every result is
// enqueued on the default event processor, so listeners run on the main thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lang/Event.h>

namespace net {
struct HttpResponse;
}

namespace qvs {

namespace core {
class AsyncServiceBase;
}

namespace ads {

class Config;

class AdRequester {
public:
    enum State { UNKNOWN = 0, REQUESTING = 1, READY = 2, FAILED = 3 };
    using AdMap = std::map<std::string, std::string>;
    using StateEvent = lang::event::Event<void(const std::string& context, State state, const AdMap& ad)>;
    // unseenAds -1: the answer named no count.
    using TrackingEvent =
        lang::event::Event<void(const std::string& context, const std::string& path, bool handled, int unseenAds)>;

    // service outlives the requester, and its worker thread is stopped before the
    // requester goes (the answer handlers run there and touch this object).
    AdRequester(const std::string& context, std::shared_ptr<Config> config, core::AsyncServiceBase& service);
    virtual ~AdRequester();
    AdRequester(const AdRequester&) = delete;
    AdRequester& operator=(const AdRequester&) = delete;

    State getState() const;
    std::string getContext() const { return context_; }
    void setNextPassback(const std::string& id);

    // Main thread. Nothing happens while a request is in flight.
    void fetch(int width, int height, bool takeNextPassback, bool passbackFlag,
               const std::vector<std::string>& cachedAdIds);

    // -1 leaves a number out; an empty id sends nothing.
    void sendTrackingEvent(const std::string& path, const std::string& idKey, const std::string& id,
                           int percentComplete, int unseenAds, long long dt);
    void sendImpressionImage(const std::string& adId, int unseenAds);
    void sendClickImage(const std::string& linkId);
    void sendImpressionVideo(const std::string& adId, int percentComplete);
    void sendClickVideo(const std::string& linkId, int percentComplete);
    void sendReady(const std::string& adId, long long dt);
    void sendShow(const std::string& adId);
    void sendHide(const std::string& adId, long long dt);

    // The process-wide "User-Agent: ..." line; "" while the platform gave none.
    static std::string getUserAgentHeader();
    static const char* stateName(int state);

    StateEvent stateEvent;
    TrackingEvent trackingEvent;

private:
    void onAnswer(const net::HttpResponse& response);
    void onTrackingAnswer(const std::string& path, const net::HttpResponse& response);
    void fail(const std::string& message);
    void setState(State state, const AdMap& ad);
    void raiseTracking(const std::string& path, bool handled, int unseenAds);

    const std::string context_;
    State state_ = UNKNOWN;
    std::string currentPassback_;
    std::string nextPassback_;
    mutable std::recursive_mutex lock_;  // guards state_ and both passback ids
    std::shared_ptr<Config> config_;
    core::AsyncServiceBase& service_;
};

}  // namespace ads
}  // namespace qvs
