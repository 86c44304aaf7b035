/*
 * Relays each Unity Ads callback it handles to the registered adapters through one heap object
 * kept behind slot(). There is no active adapter here: ready, error, start, finish and click all
 * go through forEach to everyone, with the placement passed on unchanged where the callback has
 * one. An adapter hears nothing until addDelegate has been called for it.
 */
#include <adsdk/detail/UnityAdsStaticDelegate.h>

#include <vector>

#include <adsdk/UnityAdsSdk.h>

namespace qvs {
namespace ads {
namespace detail {
namespace {

UnityAdsStaticDelegate*& slot() {
    static UnityAdsStaticDelegate* d = nullptr;
    return d;
}

}  // namespace

UnityAdsStaticDelegate* UnityAdsStaticDelegate::instance() { return slot(); }

UnityAdsStaticDelegate& UnityAdsStaticDelegate::create() {
    // Process-wide: the network keeps its delegate pointer for good.
    if (!slot()) slot() = new UnityAdsStaticDelegate();
    return *slot();
}

void UnityAdsStaticDelegate::resetForTesting() {
    delete slot();
    slot() = nullptr;
}

void UnityAdsStaticDelegate::addDelegate(const std::shared_ptr<UnityAdsSdk>& adapter) {
    // Adding the same adapter again overwrites its entry, so it still gets each callback once.
    delegates_[adapter.get()] = adapter;
}

void UnityAdsStaticDelegate::removeDelegate(const UnityAdsSdk* adapter) { delegates_.erase(adapter); }

template <class F>
void UnityAdsStaticDelegate::forEach(F f) {
    // Copied because a callback may add or remove adapters while the loop runs.
    std::vector<std::weak_ptr<UnityAdsSdk>> snapshot;
    for (const auto& entry : delegates_) snapshot.push_back(entry.second);
    for (const std::weak_ptr<UnityAdsSdk>& weak : snapshot)
        if (std::shared_ptr<UnityAdsSdk> adapter = weak.lock()) {
            // Skips an adapter that an earlier callback of this round removed, even if something
            // still owns it.
            if (delegates_.count(adapter.get())) f(*adapter);
        }
}

void UnityAdsStaticDelegate::unityAdsReady(const std::string& p) {
    forEach([&](UnityAdsSdk& a) { a.unityAdsReady(p); });
}
void UnityAdsStaticDelegate::unityAdsDidError(int error, const std::string& message) {
    forEach([&](UnityAdsSdk& a) { a.unityAdsDidError(error, message); });
}
void UnityAdsStaticDelegate::unityAdsDidStart(const std::string& p) {
    forEach([&](UnityAdsSdk& a) { a.unityAdsDidStart(p); });
}
void UnityAdsStaticDelegate::unityAdsDidFinish(const std::string& p, int state) {
    forEach([&](UnityAdsSdk& a) { a.unityAdsDidFinish(p, state); });
}
void UnityAdsStaticDelegate::unityAdsDidClick(const std::string& p) {
    forEach([&](UnityAdsSdk& a) { a.unityAdsDidClick(p); });
}

}  // namespace detail
}  // namespace ads
}  // namespace qvs
