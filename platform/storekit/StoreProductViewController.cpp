// The store product page stand-in and its script.
#include <storekit/StoreProductViewController.h>

#include <lang/EventProcessor.h>

namespace platform {
namespace {

struct Script {
    bool supported = false;
    StoreProductViewController::LoadScript load;
    std::vector<int64_t> ids;
};

Script& script() {
    static Script s;
    return s;
}

}  // namespace

bool StoreProductViewController::isSupported() { return script().supported; }

void StoreProductViewController::setSupported(bool supported) { script().supported = supported; }

void StoreProductViewController::setLoadScript(const LoadScript& load) { script().load = load; }

// Refers to the live list: later loads append to it and resetScript empties it, so a caller that
// needs a snapshot must copy it.
const std::vector<int64_t>& StoreProductViewController::loadedItemIds() { return script().ids; }

void StoreProductViewController::resetScript() { script() = Script(); }

void StoreProductViewController::loadProduct(int64_t itemId, LoadCompletion completion) {
    script().ids.push_back(itemId);
    // Copied at the time of the request, so a setLoadScript or resetScript before the pump does
    // not change how this load ends.
    const LoadScript outcome = script().load;
    lang::Ptr<StoreProductViewController> self(this);
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [self, outcome, completion] {
            if (completion) completion(outcome.result, outcome.error);
        },
        0.0f);
}

void StoreProductViewController::close() {
    // Holds a reference across the delegate call, because the delegate may drop the last other
    // one, for instance by dismissing this page.
    lang::Ptr<StoreProductViewController> self(this);
    if (delegate_) delegate_->productViewControllerDidFinish(this);
}

}  // namespace platform
