// The in-application product page and its shared delegate.
#include <pf/ProductPage.h>

#include <climits>
#include <cstdlib>

#include <lang/Log.h>
#include <pf/StoreSettings.h>
#include <storekit/StoreProductViewController.h>
#include <ui/Window.h>

namespace pf {
namespace {

// One per process: the listener of the latest showProductInStore call (not owned).
class StoreDelegate : public platform::StoreProductViewControllerDelegate {
public:
    // Set by showProductInStore() and cleared by the final report, either failure or closing. A
    // newer call overwrites it, so a page still loading from an earlier call then reports to the
    // newer listener.
    StoreListener* listener = nullptr;

    void presentStoreViewController(const lang::Ptr<platform::StoreProductViewController>& controller) {
        if (platform::ViewController* root = platform::Window::keyRootViewController())
            root->presentViewController(controller, true);
        // The listener is kept here because onStoreClosed() is still to come.
        if (listener) listener->onStoreOpened();
    }

    void failedToConnectToStore() {
        // Cleared before the call, so a listener that calls showProductInStore() again from
        // onStoreFailed() does not have its new registration wiped.
        StoreListener* l = listener;
        listener = nullptr;
        if (l) l->onStoreFailed();
    }

    void productViewControllerDidFinish(platform::StoreProductViewController* controller) override {
        if (platform::ViewController* presenter = controller->presentingViewController())
            presenter->dismissViewController(true);
        // Same order as in failedToConnectToStore(): the callback may open another page and
        // register anew.
        StoreListener* l = listener;
        listener = nullptr;
        if (l) l->onStoreClosed();
    }
};

StoreDelegate& storeDelegate() {
    // Created on first use and kept until the process ends, so the raw pointer passed to
    // setDelegate() stays valid for every controller.
    static StoreDelegate d;
    return d;
}

// The product id as the store's 32-bit item number: digits parsed as far as they
// go, out-of-range values clamped, no digits 0.
int32_t itemNumber(const std::string& id) {
    const long long v = std::strtoll(id.c_str(), nullptr, 10);
    // The range is tested on the wider type, before the cast could change the value: 3000000000
    // gives INT32_MAX.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool isProductPageSupported() { return platform::StoreProductViewController::isSupported(); }

void showProductInStore(const std::string& text, StoreListener* listener) {
    if (!isProductPageSupported()) {
        if (listener) listener->onStoreFailed();
        return;
    }
    StoreDelegate& delegate = storeDelegate();
    // Registered before loading starts, so the completion finds it even if it runs inside
    // loadProduct().
    delegate.listener = listener;
    lang::Ptr<platform::StoreProductViewController> controller(new platform::StoreProductViewController());
    controller->setDelegate(&delegate);
    // The completion holds its own reference to the controller, which keeps it alive after this
    // function returns and until it can be presented.
    controller->loadProduct(itemNumber(extractProductId(text)),
                            [controller](bool result, const std::string& error) {
                                StoreDelegate& d = storeDelegate();
                                if (!result) {
                                    lang::log::log("Store", __FILE__, "showProductInStore_block_invoke", __LINE__,
                                                   lang::log::WARNING, "Product not found in the Store");
                                }
                                // A true result that comes with an error text also counts as
                                // failure, though the warning above is logged only for a false
                                // result.
                                if (result && error.empty()) {
                                    d.presentStoreViewController(controller);
                                } else {
                                    d.failedToConnectToStore();
                                }
                            });
}

std::string extractProductId(const std::string& text) {
    const std::string prefix = "http://" + StoreSettings::current().webHost + "/";
    // A plain id such as "123" lacks the prefix and is returned unchanged.
    if (text.compare(0, prefix.size(), prefix) != 0) return text;
    const size_t id = text.find("/id");
    // A link that ends right after "/id" has no id to cut out and is returned whole.
    if (id == std::string::npos || id + 3 >= text.size()) return text;
    const size_t start = id + 3;
    const size_t query = text.find('?', start);
    // ".../id123?x=1" gives "123"; without a '?' the rest of the text is taken.
    return text.substr(start, query == std::string::npos ? std::string::npos : query - start);
}

}  // namespace pf
