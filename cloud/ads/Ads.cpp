/*
 * Passes each call of the public class on to Impl, which does the work. The addPlacement overloads
 * differ only in the setup function they hand over to fill in the new Ad; callbacks are moved
 * straight into Impl's fields, and custom parameters go directly to its config.
 */
#include <ads/Ads.h>

#include <ads/Config.h>
#include <ads/detail/AdsImpl.h>

namespace qvs {

Ads::Ads(std::shared_ptr<IdentitySessionBase> identity) : impl_(new Impl(std::move(identity))) {}

// Defined here because unique_ptr needs the complete Impl type to delete it, and the header only
// declares it.
Ads::~Ads() = default;

void Ads::addPlacement(const std::string& name) { impl_->addPlacement(name, nullptr); }

void Ads::addPlacement(const std::string& name, Renderer renderer) {
    impl_->addPlacement(name, [&renderer](ads::Ad& ad) { ad.renderer = renderer; });
}

void Ads::addPlacement(const std::string& name, int x, int y, int width, int height) {
    impl_->addPlacement(name, [=](ads::Ad& ad) {
        ad.x = x;
        ad.y = y;
        ad.width = width;
        ad.height = height;
    });
}

void Ads::startSession() { impl_->startSession(); }
void Ads::setStateChangedCallback(StateChanged callback) { impl_->stateChangedCallback = std::move(callback); }
void Ads::setSizeChangedCallback(SizeChanged callback) { impl_->sizeChangedCallback = std::move(callback); }
void Ads::setRewardResultCallback(RewardResultChanged callback) {
    impl_->rewardResultCallback = std::move(callback);
}
void Ads::setCustomParameters(const std::map<std::string, std::string>& params) {
    impl_->config->setCustomParameters(params);
}

bool Ads::show(const std::string& placement) { return impl_->show(placement); }
void Ads::hide(const std::string& placement) { impl_->hide(placement); }
void Ads::handleClick(const std::string& placement) { impl_->handleClick(placement); }
void Ads::trackEvent(const std::string& placement, int event) { impl_->trackEvent(placement, event, std::string()); }

// These numbers differ from AdRequester's states: 3 is "READY" here but "FAILED" in
// AdRequester::stateName, so never pass one kind to the other.
const char* Ads::stateName(int state) {
    switch (state) {
    case HIDDEN: return "HIDDEN";
    case SHOWN: return "SHOWN";
    case EXPANDED: return "EXPANDED";
    case READY: return "READY";
    case FAILED: return "FAILED";
    default: return "UNKNOWN";
    }
}

}  // namespace qvs
