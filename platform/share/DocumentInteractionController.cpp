// The recording document-interaction controller.
#include <share/DocumentInteractionController.h>

#include <algorithm>

namespace platform {
namespace {

// Holds a counted reference to each presented controller, so one stays alive while listed even if
// its creator lets go.
std::vector<lang::Ptr<DocumentInteractionController>>& open() {
    static std::vector<lang::Ptr<DocumentInteractionController>> v;
    return v;
}

}  // namespace

lang::Ptr<DocumentInteractionController> DocumentInteractionController::withURL(const std::string& fileURL) {
    if (fileURL.compare(0, 7, "file://") != 0 || fileURL.size() == 7) return nullptr;
    return lang::Ptr<DocumentInteractionController>(new DocumentInteractionController(fileURL));
}

std::string DocumentInteractionController::fileURLWithPath(const std::string& path) {
    if (path.empty()) return std::string();
    return "file://" + path;
}

void DocumentInteractionController::presentOptionsMenu(const Rect& from, View*, bool animated) {
    // Closing first keeps a controller in the list at most once. Presenting again moves it to the
    // end, without a call to the delegate.
    close();
    presentation_ = OPTIONS_MENU;
    animated_ = animated;
    anchor_ = from;
    open().push_back(lang::Ptr<DocumentInteractionController>(this));
}

void DocumentInteractionController::presentPreview(bool animated) {
    close();
    presentation_ = PREVIEW;
    animated_ = animated;
    open().push_back(lang::Ptr<DocumentInteractionController>(this));
}

void DocumentInteractionController::close() {
    presentation_ = NONE;
    auto& v = open();
    auto it = std::find_if(v.begin(), v.end(), [this](const auto& p) { return p.get() == this; });
    if (it != v.end()) v.erase(it);
}

void DocumentInteractionController::endPreview() {
    if (presentation_ != PREVIEW) return;
    // close() drops the list's reference, which may be the last one; keep holds the object alive
    // until the delegate has returned.
    lang::Ptr<DocumentInteractionController> keep(this);
    close();
    if (delegate) delegate->didEndPreview(this);
}

void DocumentInteractionController::dismissOptionsMenu() {
    if (presentation_ != OPTIONS_MENU) return;
    lang::Ptr<DocumentInteractionController> keep(this);
    close();
    if (delegate) delegate->didDismissOptionsMenu(this);
}

const std::vector<lang::Ptr<DocumentInteractionController>>& DocumentInteractionController::presented() {
    return open();
}

void DocumentInteractionController::clearPresented() {
    // Delegates are not told here, unlike in endPreview() and dismissOptionsMenu().
    for (auto& p : open()) p->presentation_ = NONE;
    open().clear();
}

}  // namespace platform
