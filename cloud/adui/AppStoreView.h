// The portable owner of one in-app store page: loads an item and hears, through
// its callback, when the user has closed the page. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <lang/Ptr.h>

namespace qvs {
namespace ads {

class DVXAppStoreView;

class AppStoreView {
public:
    // onHidden: called on the main thread when the user closes the page; never
    // after this object is gone.
    explicit AppStoreView(std::function<void()> onHidden);
    virtual ~AppStoreView();
    AppStoreView(const AppStoreView&) = delete;
    AppStoreView& operator=(const AppStoreView&) = delete;

    void load(const std::string& itemId);

    DVXAppStoreView* view() const { return view_.get(); }

private:
    lang::Ptr<DVXAppStoreView> view_;
};

}  // namespace ads
}  // namespace qvs
