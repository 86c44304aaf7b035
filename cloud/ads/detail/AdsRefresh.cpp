// The ad manager's refresh rules, ad sessions and the view reports it takes.
#include <ads/detail/AdsImpl.h>

#include <ads/AdText.h>
#include <ads/Config.h>
#include <ads/View.h>
#include <ads/detail/AnswerReader.h>
#include <core/Log.h>
#include <lang/Clock.h>
#include <lang/EventProcessor.h>

namespace qvs {

namespace {
const char* TAG = "Ads/Manager";
// How long an application suspend must last before the resume starts a session.
const int64_t RESUME_SESSION_MS = 600000;
// A READY ad older than this is re-requested by a session start.
const int64_t STALE_AD_MS = 3600000;
}  // namespace

void Ads::Impl::refetchIfRequested(const std::string& name) {
    auto it = placements.find(name);
    if (it == placements.end()) return;
    ads::Ad& ad = it->second;
    if (!ad.refetchRequested) return;
    if (ad.view && (ad.view->isShown() || !ad.consumed)) return;
    ad.refreshTimer.stop();
    if (ad.state != Ads::FAILED) report(ad, name, Ads::FAILED);
    requestAd(ad, name);
}

void Ads::Impl::startNextAvailableTimer(ads::Ad& ad) {
    const int seconds = ads::detail::readNumber(ad.params, "nextAvailableSeconds", 0);
    if (seconds >= 1) ad.refreshTimer.start(static_cast<float>(seconds));
}

void Ads::Impl::refresh(const std::string& name) {
    post([this, name] {
        auto it = placements.find(name);
        if (it == placements.end()) return;
        ads::Ad& ad = it->second;
        if (ad.requester->getState() == ads::AdRequester::REQUESTING) return;
        if (ad.view && ad.view->isLoading()) return;
        ad.consumed = true;
        ad.refetchRequested = true;
        refetchIfRequested(name);
    });
}

void Ads::Impl::startSession() {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Starting a session");
    if (!config->isSessionStarted()) {
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        // The cloud core's activity events: 2 is the suspend, 0 the resume.
        suspendLink = processor.doListen(core::applicationActivityEvent(2), [this] {
            suspendedAt = lang::currentTimeMillis();
            aggregator.flush();
        });
        resumeLink = processor.doListen(core::applicationActivityEvent(0), [this] {
            if (suspendedAt != -1 && lang::currentTimeMillis() - suspendedAt > RESUME_SESSION_MS) startSession();
        });
    }
    config->startSession();
    refreshStalePlacements();
}

void Ads::Impl::refreshStalePlacements() {
    const int64_t now = lang::currentTimeMillis();
    for (auto& entry : placements) {
        const ads::AdRequester::State s = entry.second.requester->getState();
        if (s == ads::AdRequester::FAILED ||
            (s == ads::AdRequester::READY && now - entry.second.loadedAt > STALE_AD_MS))
            refresh(entry.first);
    }
}

void Ads::Impl::markReady(ads::Ad& ad, const std::string& name) {
    if (ad.state != Ads::READY) report(ad, name, Ads::READY);
    const int unseen = ads::detail::readNumber(ad.params, "unseenAds", 0);
    if (unseen >= 1 && unseenAdsCallback) unseenAdsCallback(name, unseen);
    ad.unseenAds = unseen;
}

void Ads::Impl::onTrackingResult(const std::string& name, const std::string& path, bool handled, int unseenAds) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s: %s %s, unseen ads %d", name.c_str(), path.c_str(),
             handled ? "handled" : "not handled", unseenAds);
}

void Ads::Impl::stateChanged(ads::View*, int state, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s view changed state to %s", placement.c_str(),
             Ads::stateName(state));
}

void Ads::Impl::sizeChanged(ads::View*, int width, int height, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s view changed size to %dx%d", placement.c_str(), width, height);
}

void Ads::Impl::clicked(ads::View*, const std::string& trackingId, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s clicked (%s)", placement.c_str(), trackingId.c_str());
}

void Ads::Impl::videoClicked(ads::View*, int percent, const std::string& linkId, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s video clicked at %d%% (%s)", placement.c_str(), percent,
             linkId.c_str());
}

void Ads::Impl::shown(ads::View*, const std::string& impressionId, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s shown (%s)", placement.c_str(), impressionId.c_str());
}

void Ads::Impl::videoCompleted(ads::View*, int percent, const std::string& adId, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s video %s completed %d%%", placement.c_str(), adId.c_str(),
             percent);
}

void Ads::Impl::trackThirdParty(ads::View*, const std::string& url, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s third-party tracking %s", placement.c_str(), url.c_str());
}

void Ads::Impl::linkClicked(ads::View*, const std::string& url, bool embeddable, const std::string& placement) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "%s link %s%s", placement.c_str(), url.c_str(),
             embeddable ? " (embeddable)" : "");
}

void Ads::Impl::error(ads::View*, int code, const std::string& message) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "view error %d: %s", code, message.c_str());
}

void Ads::Impl::openAppStoreRequested(const std::string& appId) {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "App Store page %s requested", appId.c_str());
}

}  // namespace qvs
