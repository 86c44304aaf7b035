// Links opened from ads: in-game action links, the in-app browser, the system's
// opener and the in-app store page. Main thread.
#include <ads/detail/AdsImpl.h>

#include <ads/AdText.h>
#include <ads/View.h>
#include <ads/detail/AdLinks.h>
#include <adui/AppStoreView.h>
#include <adui/EmbeddedBrowser.h>
#include <pf/Launcher.h>

namespace qvs {

void Ads::Impl::linkClicked(ads::View*, const std::string& url, bool embeddable, const std::string& placement) {
    handleLink(placement, url, embeddable);
}

// A plain URL is opened directly. For an action link the handlers are asked in order and the first
// to return true ends the search; if none does, or the action or name is empty, the fallback URL
// is opened.
void Ads::Impl::handleLink(const std::string& name, const std::string& url, bool embeddable) {
    std::string action, fallback;
    if (!ads::detail::splitActionLink(url, action, fallback)) {
        openUrl(url, embeddable);
        return;
    }
    if (!action.empty() && !name.empty()) {
        for (const auto& handler : actionHandlers) {
            if (!handler(name, action)) continue;
            auto it = placements.find(name);
            if (it != placements.end()) {
                ads::Ad& ad = it->second;
                if (ad.view) {
                    // Holds the view through hide(), whose HIDDEN report can start a request that
                    // drops it from the record.
                    const std::shared_ptr<ads::View> view = ad.view;
                    view->hide(name);
                }
                ad.displayTimer.stop();
                // Left set, either flag would make resolvePriority count the placement as on
                // screen.
                ad.rotating = ad.showPending = false;
            }
            return;
        }
    }
    openUrl(fallback, embeddable);
}

void Ads::Impl::openUrl(const std::string& url, bool embeddable) {
    if (url.empty()) return;
    // The prefix also matches "https"; other schemes go to the system's opener.
    if (embeddable && ads::startsWith(url, "http")) {
        // An open browser is reused for the new URL. Its close callback destroys it, so the next
        // link builds another.
        if (!browser) browser.reset(new ads::EmbeddedBrowser([this] { browser.reset(); }));
        browser->load(url);
        browser->present();
        return;
    }
    pf::Launcher launcher;
    launcher.openURL(url);
}

void Ads::Impl::openAppStoreRequested(const std::string& appId) {
    if (appId.empty()) return;
    // The page that is closed releases itself only while it is the current one.
    auto current = std::make_shared<const ads::AppStoreView*>(nullptr);
    auto page = std::make_shared<ads::AppStoreView>([this, current] {
        if (appStoreView.get() == *current) appStoreView.reset();
    });
    *current = page.get();
    // Stored before load(), so a close during that call finds the page as the current one.
    appStoreView = page;
    page->load(appId);
}

}  // namespace qvs
