// The ad manager's refresh rules and ad sessions.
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

// Sends the request only if one was asked for and the view, if there is one, is off screen and
// consumed. Otherwise the flag stays set for the next call.
void Ads::Impl::refetchIfRequested(const std::string& name) {
    auto it = placements.find(name);
    if (it == placements.end()) return;
    ads::Ad& ad = it->second;
    if (!ad.refetchRequested) return;
    if (ad.view && (ad.view->isShown() || !ad.consumed)) return;
    // A timer still running would ask a second time.
    ad.refreshTimer.stop();
    // The old ad is given up here, so the READY of the new one counts as a change and is reported.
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
        // A request or load under way will bring an ad anyway.
        if (ad.requester->getState() == ads::AdRequester::REQUESTING) return;
        if (ad.view && ad.view->isLoading()) return;
        // Gives up an ad that was never shown. A view on screen still blocks the request, which
        // then follows once it hides.
        ad.consumed = true;
        ad.refetchRequested = true;
        refetchIfRequested(name);
    });
}

void Ads::Impl::startSession() {
    qvs::log(TAG, __FILE__, __func__, __LINE__, "Starting a session");
    // Checked before config->startSession() below, so that sessions started by the resume handler
    // don't listen again.
    if (!config->isSessionStarted()) {
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        // The cloud core's activity events: 2 is the suspend, 0 the resume.
        suspendLink = processor.doListen(core::applicationActivityEvent(2), [this] {
            suspendedAt = lang::currentTimeMillis();
            aggregator.flush();
        });
        resumeLink = processor.doListen(core::applicationActivityEvent(0), [this] {
            // Suspended for 9 minutes, the application goes on with its session; after 11 minutes
            // it starts a new one. A value of -1 means no suspend has been seen.
            if (suspendedAt != -1 && lang::currentTimeMillis() - suspendedAt > RESUME_SESSION_MS) startSession();
        });
    }
    config->startSession();
    refreshStalePlacements();
}

// An ad loaded 61 minutes ago is refreshed, one loaded 59 minutes ago is kept, and a failed
// placement is retried whatever its age. refresh() only posts, so the records don't change during
// this loop.
void Ads::Impl::refreshStalePlacements() {
    const int64_t now = lang::currentTimeMillis();
    for (auto& entry : placements) {
        const ads::AdRequester::State s = entry.second.requester->getState();
        if (s == ads::AdRequester::FAILED ||
            (s == ads::AdRequester::READY && now - entry.second.loadedAt > STALE_AD_MS))
            refresh(entry.first);
    }
}

}  // namespace qvs
