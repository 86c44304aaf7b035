// The browser's portable owner.
#include <adui/EmbeddedBrowser.h>

#include <adui/ZVTBrowserController.h>

namespace qvs {
namespace ads {

// Forwards load and present to the one browser controller it creates, and resets that controller's
// callback on destruction, before its own reference to it goes.
EmbeddedBrowser::EmbeddedBrowser(std::function<void()> onHidden)
    : controller_(new ZVTBrowserController(std::move(onHidden))) {}

EmbeddedBrowser::~EmbeddedBrowser() { controller_->resetCallback(); }

void EmbeddedBrowser::load(const std::string& url) { controller_->load(url.c_str()); }

void EmbeddedBrowser::present() { controller_->present(); }

}  // namespace ads
}  // namespace qvs
