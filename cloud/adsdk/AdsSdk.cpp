// The bridge and its delegate object.
#include <adsdk/AdsSdk.h>

#include <ads/ErrorCode.h>
#include <adsdk/AdsSdkFactory.h>
#include <adsdk/detail/AdsSdkImpl.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace qvs {
namespace ads {

// Each report is passed on with the bridge as its sender, and is dropped while no listener is set.
void AdsSdkDelegate::onAdReady(bool ready) {
    if (listener_) listener_->onAdReady(iface_, ready);
}
void AdsSdkDelegate::onAdError(int code, const std::string& message) {
    if (listener_) listener_->onAdError(iface_, code, message);
}
// Goes through the overload above, which makes the check for a listener in one place.
void AdsSdkDelegate::onAdError(int code) { onAdError(code, errorToString(code)); }
void AdsSdkDelegate::onAdShown() {
    if (listener_) listener_->onAdShown(iface_);
}
void AdsSdkDelegate::onAdHidden(bool completed) {
    if (listener_) listener_->onAdHidden(iface_, completed);
}
void AdsSdkDelegate::onClick() {
    if (listener_) listener_->onClick(iface_);
}
void AdsSdkDelegate::onAdSizeChanged(int width, int height) {
    if (listener_) listener_->onAdSizeChanged(iface_, width, height);
}

// Flattens the settings to text: {"a":"x","n":5} gives "x" for a and "5" for n. Text that can't be
// parsed is logged and gives an empty map, so the load goes on and the adapter reports what it
// misses.
AdsSdkInterface::Settings AdsSdk::Impl::jsonToDictionary(const std::string& settings) {
    AdsSdkInterface::Settings out;
    try {
        const util::JSON root = util::JSON::parse(settings);
        root.checkText();  // non-string values are written again below
        for (const util::JSON::Member& m : root.asObject())
            out[m.first] = m.second.type() == util::JSON::Type::String ? m.second.asString() : m.second.toString();
    } catch (const lang::Exception& e) {
        lang::log::log("Ads/AdsSdk", __FILE__, "jsonToDictionary", __LINE__, lang::log::ERROR,
                       "Failed to parse SDK config: %s", e.what());
    }
    return out;
}

// Made in two steps: the delegate needs the bridge's address and lives in impl_, which must exist
// first.
AdsSdk::AdsSdk(int type) : impl_(new Impl{nullptr, nullptr, type}) {
    impl_->delegate.reset(new AdsSdkDelegate(this));
}

AdsSdk::~AdsSdk() {
    // The adapter is shared and may outlive the bridge, for instance while one of its own calls is
    // running. Its plain pointer to the delegate would then dangle.
    if (impl_->adapter) impl_->adapter->setDelegate(nullptr);
}

void AdsSdk::setListener(Listener* listener) { impl_->delegate->setListener(listener); }

int AdsSdk::type() const { return impl_->type; }

void AdsSdk::load(const std::string& name, const std::string& settings) {
    if (impl_->adapter) {
        // Silences the old adapter before letting it go, so a late report can't pass for one of
        // the new load.
        impl_->adapter->setDelegate(nullptr);
        impl_->adapter = nullptr;
    }
    // The name "AdColony" looks up "AdColonySdk". No entry, or a factory that makes nothing, ends
    // like a failed load: the error first, then not ready.
    std::shared_ptr<AdsSdkInterface> adapter = AdsSdkFactory::createSdk(name + "Sdk", impl_->type);
    if (!adapter) {
        impl_->delegate->onAdError(NO_SUCH_SDK);
        impl_->delegate->onAdReady(false);
        return;
    }
    // The adapter and its delegate are set before the load, since a load may report before it
    // returns.
    impl_->adapter = adapter;
    adapter->setDelegate(impl_->delegate.get());
    // The local reference keeps the adapter through a load that reports at once.
    adapter->load(Impl::jsonToDictionary(settings));
}

void AdsSdk::poke() {
    // The copy keeps the adapter alive through the call even if a report makes the listener load
    // another one or drop the bridge; present and dismiss do the same.
    if (std::shared_ptr<AdsSdkInterface> a = impl_->adapter) a->poke();
}
void AdsSdk::present() {
    if (std::shared_ptr<AdsSdkInterface> a = impl_->adapter) a->present();
}
void AdsSdk::dismiss() {
    if (std::shared_ptr<AdsSdkInterface> a = impl_->adapter) a->dismiss();
}

}  // namespace ads
}  // namespace qvs
