// Shows one store product page over the top-most controller and tells its owner
// when the user has closed it. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <adui/DVXAppStoreViewController.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace qvs {
namespace ads {

class DVXAppStoreView : public lang::Object, private platform::StoreProductViewControllerDelegate {
public:
    explicit DVXAppStoreView(std::function<void()> onHidden);
    // The page may stay on screen; its close no longer reaches this object.
    ~DVXAppStoreView() override;

    // A new page for the item whose id is the text's leading integer (0 when the
    // text is not a number), presented at once without waiting for the product.
    void load(const char* itemId);

    DVXAppStoreViewController* viewController() const { return viewController_.get(); }

    // The leading decimal integer of the text, as the platform reads it: spaces
    // skipped, an optional sign, digits up to the first other character; 0 when
    // there are none, clamped to the 32-bit range.
    static int intValue(const char* text);

private:
    void productViewControllerDidFinish(platform::StoreProductViewController* controller) override;

    std::function<void()> onHidden_;
    lang::Ptr<DVXAppStoreViewController> viewController_;
};

}  // namespace ads
}  // namespace qvs
