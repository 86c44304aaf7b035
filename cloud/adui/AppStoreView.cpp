// The store page's portable owner.
#include <adui/AppStoreView.h>

#include <adui/DVXAppStoreView.h>

namespace qvs {
namespace ads {

AppStoreView::AppStoreView(std::function<void()> onHidden) : view_(new DVXAppStoreView(std::move(onHidden))) {}

AppStoreView::~AppStoreView() = default;

void AppStoreView::load(const std::string& itemId) { view_->load(itemId.c_str()); }

}  // namespace ads
}  // namespace qvs
