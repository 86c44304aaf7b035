// The store page's load, presentation and close.
#include <adui/DVXAppStoreView.h>

#include <cctype>
#include <climits>

#include <adui/AdsUtils.h>

namespace qvs {
namespace ads {

// Makes a new store page for each load, presents it over the top-most controller and, when the
// page reports that it is finished, dismisses it and calls the owner's callback. The page reports
// to this object as its delegate, so the object detaches itself from a page it replaces, from a
// finished page and on its own destruction.
DVXAppStoreView::DVXAppStoreView(std::function<void()> onHidden) : onHidden_(std::move(onHidden)) {}

DVXAppStoreView::~DVXAppStoreView() {
    if (viewController_) viewController_->setDelegate(nullptr);
}

int DVXAppStoreView::intValue(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        // Stops long before 64 bits could overflow. The bound is one above INT_MAX so that
        // "-2147483648" is still read exactly.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void DVXAppStoreView::load(const char* itemId) {
    if (viewController_) viewController_->setDelegate(nullptr);
    viewController_ = new DVXAppStoreViewController();
    viewController_->setDelegate(this);
    viewController_->loadProduct(intValue(itemId), nullptr);
    AdsUtils::presentViewController(viewController_, true);
}

void DVXAppStoreView::productViewControllerDidFinish(platform::StoreProductViewController* controller) {
    // The callback may drop the last reference to this object.
    lang::Ptr<DVXAppStoreView> keep(this);
    AdsUtils::dismissViewController(controller, true);
    controller->setDelegate(nullptr);
    if (onHidden_) onHidden_();
}

}  // namespace ads
}  // namespace qvs
