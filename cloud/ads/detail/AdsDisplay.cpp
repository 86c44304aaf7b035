// Showing and hiding placements: priorities, display timers, banner rotation
// and the show asked before the ad arrived. Main thread.
#include <ads/detail/AdsImpl.h>

#include <ads/View.h>
#include <ads/detail/AdParam.h>
#include <ads/detail/AnswerReader.h>
#include <lang/Clock.h>
#include <lang/Log.h>

namespace qvs {

namespace {

const char* TAG = "Ads/Manager";

}  // namespace

bool Ads::Impl::show(const std::string& name) {
    auto it = placements.find(name);
    if (it == placements.end()) {
        lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::ERROR,
                       "show() called for an unknown placement, '%s'", name.c_str());
        return false;
    }
    ads::Ad& ad = it->second;
    if (!resolvePriority(ad)) return false;
    if (!ad.view) {
        ad.showPending = true;
        return false;
    }
    // The view may report (and its record drop it) while it shows.
    const std::shared_ptr<ads::View> view = ad.view;
    const bool deferred = scheduleDisplayTimer(ad, name);
    bool result = false;
    if (!deferred && (!ad.showPending || ad.rotating)) result = view->show(name);
    ad.showPending = ad.rotating;
    if (ad.rotating || result) return result;
    ad.displayTimer.stop();
    return false;
}

void Ads::Impl::hide(const std::string& name) {
    auto it = placements.find(name);
    if (it == placements.end()) return;
    ads::Ad& ad = it->second;
    const std::shared_ptr<ads::View> view = ad.view;
    if (view) view->hide(name);
    ad.displayTimer.stop();
    ad.rotating = false;
    settlePending(ad, view.get());
}

void Ads::Impl::settlePending(ads::Ad& ad, const ads::View* view) {
    // A view that is off screen once rotation has ended leaves no show pending:
    // neither its HIDDEN report (made while it still rotated, or never, for a
    // banner waiting for its off time) nor a later show would clear it, and the
    // placement would count as on screen for good.
    if (view && !view->isShown()) ad.showPending = false;
}

bool Ads::Impl::resolvePriority(ads::Ad& ad) {
    const int p = ads::detail::readNumber(ad.params, "priority", 0);
    for (auto& entry : placements) {
        ads::Ad& other = entry.second;
        const bool onScreen = (other.view && other.view->isShown()) || other.rotating || other.showPending;
        if (!onScreen) continue;
        const int q = ads::detail::readNumber(other.params, "priority", 0);
        const std::shared_ptr<ads::View> view = other.view;
        if (p <= q) {
            if (view) return false;
        } else if (view && !view->hide(entry.first)) {
            return false;
        }
        if (view) view->hide(entry.first);
        other.displayTimer.stop();
        other.rotating = false;
        settlePending(other, view.get());
        return true;
    }
    return true;
}

bool Ads::Impl::scheduleDisplayTimer(ads::Ad& ad, const std::string& name) {
    if (ads::detail::adParam(ad, "contentType") == "video") return false;
    const int display = ads::detail::readNumber(ad.params, "adDisplaySeconds", 0);
    if (display < 1) return false;
    int interval = 0;
    if (ads::detail::adParam(ad, "adType") == "banner") {
        interval = ads::detail::readNumber(ad.params, "adDisplayIntervalSeconds", 0);
        ad.rotating = interval > 0;
    }
    ad.displayTimer.setCallback([this, name, interval, display] { runDisplayTask(name, interval, display); });
    int64_t remaining = 0;
    if (interval >= 1 && lastHiddenAt != -1)
        remaining = interval - (lang::currentTimeMillis() - lastHiddenAt) / 1000;
    ad.displayTimer.start(static_cast<float>(remaining >= 1 ? remaining : display));
    return remaining > 0;
}

void Ads::Impl::runDisplayTask(const std::string& name, int interval, int display) {
    auto it = placements.find(name);
    if (it == placements.end() || !it->second.view) return;
    ads::Ad& ad = it->second;
    const std::shared_ptr<ads::View> view = ad.view;
    if (view->isShown()) {
        view->hide(name);
        // The banner's off time.
        if (interval >= 1) ad.displayTimer.start(static_cast<float>(interval));
    } else if (view->show(name)) {
        ad.displayTimer.start(static_cast<float>(display));
    }
}

void Ads::Impl::runPendingShow(ads::Ad& ad, const std::string& name) {
    const bool deferred = scheduleDisplayTimer(ad, name);
    bool failed = true;
    if (!deferred && ad.rotating && ad.view) {
        const std::shared_ptr<ads::View> view = ad.view;
        failed = !view->show(name);
    }
    ad.showPending = ad.rotating;
    if (failed && !ad.rotating) ad.displayTimer.stop();
}

}  // namespace qvs
