// Stand-in for the store's product page shown inside the application. By default
// the service is missing (isSupported() false), as on a system without it. Tests
// script it: make it supported, decide how the next load ends, and close the page
// as the user would. Load completions arrive asynchronously on the main thread,
// through the default lang::event::EventProcessor's queue 0 (the frame pumps it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <lang/Ptr.h>
#include <ui/ViewController.h>

namespace platform {

class StoreProductViewController;

// Told when the user closes the product page; not owned by the controller.
class StoreProductViewControllerDelegate {
public:
    virtual void productViewControllerDidFinish(StoreProductViewController* controller) = 0;

protected:
    ~StoreProductViewControllerDelegate() = default;
};

class StoreProductViewController : public ViewController {
public:
    static constexpr const char* KIND = "StoreProductViewController";

    // result: the product was found; error: a description, empty when none.
    using LoadCompletion = std::function<void(bool result, const std::string& error)>;

    // How the next load ends.
    struct LoadScript {
        bool result = true;
        std::string error;
    };

    // Whether the product page exists on this system; false by default.
    static bool isSupported();
    static void setSupported(bool supported);
    // The outcome of later loads (default: found, no error).
    static void setLoadScript(const LoadScript& script);
    // Item ids of every load requested since the last reset, in order.
    static const std::vector<int64_t>& loadedItemIds();
    // Back to the defaults: unsupported, loads succeed, no recorded ids.
    static void resetScript();

    StoreProductViewController() : ViewController(KIND) {}

    void setDelegate(StoreProductViewControllerDelegate* delegate) { delegate_ = delegate; }
    // Records the item id and completes later, on the main thread, as scripted.
    // The controller is kept alive until the completion has run.
    void loadProduct(int64_t itemId, LoadCompletion completion);
    // The user closes the page: the delegate, if any, is told.
    void close();

private:
    StoreProductViewControllerDelegate* delegate_ = nullptr;
};

}  // namespace platform
