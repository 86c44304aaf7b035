/*
 * Asks the ad server for one placement's ad and posts its tracking events, turning each outcome
 * into a queued event. fetch moves the state to REQUESTING and posts a form; onAnswer or fail then
 * settles it as READY or FAILED through setState, which queues the state event. The send methods
 * with fixed paths go through sendTrackingEvent, whose outcome comes back as a tracking event.
 * Answers arrive on another thread than fetch, so the state and both passback ids are touched only
 * under lock_. The User-Agent line is shared by the whole process and has a lock of its own.
 */
#include <ads/AdRequester.h>

#include <exception>

#include <ads/AdsRequest.h>
#include <ads/Config.h>
#include <ads/detail/AnswerReader.h>
#include <core/Application.h>
#include <core/AsyncServiceBase.h>
#include <core/FormDataBody.h>
#include <core/Log.h>
#include <core/Utils.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <net/HttpError.h>
#include <net/HttpResponse.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {

namespace {

const char* TAG = "Ads/Ad";

// A static inside a function is made on first use, so the lock and the line exist whichever static
// object asks for them first.
std::recursive_mutex& userAgentLock() {
    static std::recursive_mutex m;
    return m;
}
std::string& userAgentLine() {
    static std::string line;
    return line;
}

}  // namespace

AdRequester::AdRequester(const std::string& context, std::shared_ptr<Config> config, core::AsyncServiceBase& service)
    : context_(context), config_(std::move(config)), service_(service) {
    std::lock_guard<std::recursive_mutex> g(userAgentLock());
    // The platform is asked only while no line is stored. The first non-empty answer serves every
    // later requester; after an empty one, the next requester made tries again.
    if (userAgentLine().empty() && Application::isUserAgentSupported()) {
        const std::string agent = Application::getUserAgent();
        if (!agent.empty()) userAgentLine() = "User-Agent: " + agent;
    }
}

AdRequester::~AdRequester() = default;

// Returns a copy made under the lock, so the caller can use it after the lock is released.
std::string AdRequester::getUserAgentHeader() {
    std::lock_guard<std::recursive_mutex> g(userAgentLock());
    return userAgentLine();
}

const char* AdRequester::stateName(int state) {
    switch (state) {
    case REQUESTING: return "REQUESTING";
    case READY: return "READY";
    case FAILED: return "FAILED";
    default: return "UNKNOWN";
    }
}

AdRequester::State AdRequester::getState() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return state_;
}

void AdRequester::setNextPassback(const std::string& id) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    nextPassback_ = id;
}

// Setting the state it already has does nothing and queues no event. The event is queued while the
// lock is held, so events enter the queue in the order of the state changes. fetch calls this with
// lock_ already held, which works because the mutex is recursive.
void AdRequester::setState(State state, const AdMap& ad) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (state == state_) return;
    state_ = state;
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, stateEvent, context_, state, ad);
}

// Listeners get an empty ad map here, unlike an answer without a "type", whose map is handed on
// with the FAILED state.
void AdRequester::fail(const std::string& message) {
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s failed: %s", context_.c_str(),
                   message.c_str());
    setState(FAILED, AdMap());
}

void AdRequester::fetch(int width, int height, bool takeNextPassback, bool passbackFlag,
                        const std::vector<std::string>& cachedAdIds) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Fetching configuration for %s", context_.c_str());
    {
        // The test and the change to REQUESTING share one hold of the lock, so two calls cannot
        // both start a request.
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (state_ == REQUESTING) return;
        setState(REQUESTING, AdMap());
    }
    // From here the state is REQUESTING, which turns every further fetch away. An exception must
    // therefore end in fail, or the placement could never ask again.
    try {
        config_->prepareCustomParameters();
        ServiceRequest request = makeServiceRequest("ad");
        FormData form = config_->getRequestParameters(context_);
        form.add("ctx", context_);
        {
            std::lock_guard<std::recursive_mutex> g(lock_);
            // Taking the next id moves it, so it is used up: with current "a" and next "b", "pi"
            // becomes "b" and next is left empty. If no next id waits, the current one is cleared
            // and no "pi" is sent. Without the flag, the current id is sent again.
            if (takeNextPassback) {
                currentPassback_ = nextPassback_;
                nextPassback_.clear();
            }
            if (!currentPassback_.empty()) {
                qvs::log(TAG, __FILE__, __func__, __LINE__, "using passback: %s", currentPassback_.c_str());
                form.add("pi", currentPassback_);
            }
            // The flag goes along even when no id is sent as "pi", as long as a next one is
            // waiting.
            if (!currentPassback_.empty() || !nextPassback_.empty()) form.add("ps", passbackFlag ? "true" : "false");
        }
        // Both sides must be at least 1; a size such as 320 by 0 is left out entirely, not sent by
        // halves.
        if (width >= 1 && height >= 1) {
            form.add("vw", std::to_string(width));
            form.add("vh", std::to_string(height));
        }
        for (const std::string& id : cachedAdIds) form.add("cad", id);
        request.setBody(FormDataBody(form));
        const std::string agent = getUserAgentHeader();
        if (!agent.empty()) request.addHeader(agent);
        // Success and failure each lead to a state change, so REQUESTING ends with whichever
        // handler runs. Both capture a bare this, which keeps nothing alive.
        service_.httpPost(
            config_->getIdentity(), request, [this](const net::HttpResponse&& r) { onAnswer(r); },
            [this](const net::HttpError&& e) { fail(e.message); }, false);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

// Runs for any HTTP status; readAdAnswer gets the status code with the body. If it throws, the
// waiting passback id stays as it was and the state becomes FAILED.
void AdRequester::onAnswer(const net::HttpResponse& response) {
    try {
        const AdMap ad = detail::readAdAnswer(response.statusCode, response.body);
        auto passback = ad.find("passback");
        {
            std::lock_guard<std::recursive_mutex> g(lock_);
            // Each answer that could be read replaces the waiting id, and one without "passback"
            // clears it. This comes before setState, so a fetch made on hearing the event finds
            // the new id.
            nextPassback_ = passback == ad.end() ? std::string() : passback->second;
        }
        const bool isAd = ad.count("type") != 0;
        auto category = ad.find("category");
        // Counted before READY is announced, so the request that follows already carries the
        // higher "si".
        if (isAd && category != ad.end() && category->second == "direct-ad") config_->countDirectAd();
        setState(isAd ? READY : FAILED, ad);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void AdRequester::raiseTracking(const std::string& path, bool handled, int unseenAds) {
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, trackingEvent, context_, path, handled, unseenAds);
}

void AdRequester::sendTrackingEvent(const std::string& path, const std::string& idKey, const std::string& id,
                                    int percentComplete, int unseenAds, long long dt) {
    // No tracking event is raised either, so a listener waiting for this path hears nothing.
    if (id.empty()) {
        qvs::log(TAG, __FILE__, __func__, __LINE__, "%s called with an empty id", path.c_str());
        return;
    }
    try {
        ServiceRequest request = makeServiceRequest(path);
        FormData form;
        form.add("ctx", context_);
        form.add("did", Utils::getDeviceId());
        form.add(idKey, id);
        if (percentComplete != -1) form.add("percentComplete", std::to_string(percentComplete));
        if (unseenAds != -1) form.add("unseenAds", std::to_string(unseenAds));
        if (dt != -1) form.add("dt", std::to_string(dt));
        // This is a copy, so adding the screen size leaves the shared device parameters unchanged.
        std::map<std::string, std::string> device = Config::getDeviceParameters();
        device["width"] = std::to_string(config_->getScreenWidth());
        device["height"] = std::to_string(config_->getScreenHeight());
        form.add("cs", util::JSON(device).toString());
        form.add("sdk", Config::getSdkVersion());
        request.setBody(FormDataBody(form));
        const std::string agent = getUserAgentHeader();
        if (!agent.empty()) request.addHeader(agent);
        service_.httpPost(
            config_->getIdentity(), request,
            [this, path](const net::HttpResponse&& r) { onTrackingAnswer(path, r); },
            [this, path](const net::HttpError&& e) {
                lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s for %s failed: %s",
                               path.c_str(), context_.c_str(), e.message.c_str());
                raiseTracking(path, false, -1);
            },
            false);
    } catch (const std::exception& e) {
        // A post that could not even be built is reported like one that failed on the way, so
        // listeners need only one failure path.
        raiseTracking(path, false, -1);
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s for %s failed: %s", path.c_str(),
                       context_.c_str(), e.what());
    }
}

void AdRequester::onTrackingAnswer(const std::string& path, const net::HttpResponse& response) {
    // An error page is no confirmation: only a 2xx answer counts as handled, so a
    // refused post never confirms a reward.
    if (response.statusCode < 200 || response.statusCode > 299) {
        const std::string reason = "status " + std::to_string(response.statusCode);
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s for %s failed: %s", path.c_str(),
                       context_.c_str(), reason.c_str());
        raiseTracking(path, false, -1);
        return;
    }
    bool noJson = false;
    // A 2xx answer without JSON still counts as handled; noJson only adds a log line.
    const int unseen = detail::readTrackingUnseenAds(response.body, &noJson);
    if (noJson) qvs::log(TAG, __FILE__, __func__, __LINE__, "There is no JSON data in the response");
    raiseTracking(path, true, unseen);
    // INFO as the failures are ERROR: each tracking post's outcome shows in the log.
    lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO, "%s for %s handled", path.c_str(),
                   context_.c_str());
}

void AdRequester::sendImpressionImage(const std::string& adId, int unseenAds) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/image for %s, adId=%s", context_.c_str(),
             adId.c_str());
    sendTrackingEvent("track/image", "adId", adId, -1, unseenAds, -1);
}

void AdRequester::sendClickImage(const std::string& linkId) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/link for %s, linkId=%s", context_.c_str(),
             linkId.c_str());
    sendTrackingEvent("track/link", "linkId", linkId, -1, -1, -1);
}

void AdRequester::sendImpressionVideo(const std::string& adId, int percentComplete) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/video for %s, completed=%d%%", context_.c_str(),
             percentComplete);
    sendTrackingEvent("track/video", "adId", adId, percentComplete, -1, -1);
}

// Uses the same path as sendClickImage; what sets it apart is the "percentComplete" field, which
// is left out if the value is -1.
void AdRequester::sendClickVideo(const std::string& linkId, int percentComplete) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/link for %s, completed=%d%%", context_.c_str(),
             percentComplete);
    sendTrackingEvent("track/link", "linkId", linkId, percentComplete, -1, -1);
}

void AdRequester::sendReady(const std::string& adId, long long dt) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/ready for %s", context_.c_str());
    sendTrackingEvent("track/ready", "adId", adId, -1, -1, dt);
}

void AdRequester::sendShow(const std::string& adId) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/start for %s", context_.c_str());
    sendTrackingEvent("track/start", "adId", adId, -1, -1, -1);
}

void AdRequester::sendHide(const std::string& adId, long long dt) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Sending track/close for %s", context_.c_str());
    sendTrackingEvent("track/close", "adId", adId, -1, -1, dt);
}

}  // namespace ads
}  // namespace qvs
