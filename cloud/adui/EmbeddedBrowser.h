// The portable owner of the in-app browser: loads a link, presents the browser
// and hears, through its callback, when the browser has left the screen. Main
// thread only.
#pragma once

#include <functional>
#include <string>

#include <lang/Ptr.h>

namespace qvs {
namespace ads {

class ZVTBrowserController;

class EmbeddedBrowser {
public:
    // onHidden: called on the main thread after the browser has left the screen;
    // the owner may delete this object in it. Never called after destruction.
    explicit EmbeddedBrowser(std::function<void()> onHidden);
    virtual ~EmbeddedBrowser();
    EmbeddedBrowser(const EmbeddedBrowser&) = delete;
    EmbeddedBrowser& operator=(const EmbeddedBrowser&) = delete;

    void load(const std::string& url);
    void present();

    ZVTBrowserController* controller() const { return controller_.get(); }

private:
    lang::Ptr<ZVTBrowserController> controller_;
};

}  // namespace ads
}  // namespace qvs
