// File and image sharing through the document-interaction controller.
#include <pf/ShareDelegate.h>

#include <ui/Window.h>

namespace pf {

// The root is read once, here. If the key window has none yet, viewForPreview gives null and
// rectForPreview a default rectangle for the life of this object.
ShareDelegate::ShareDelegate() : m_vc(platform::Window::keyRootViewController()) {}

// Both are detached because they can differ: previewDocumentWithURL replaces m_hold and leaves
// m_controller alone. A controller that outlives this object would otherwise call a destroyed
// delegate.
ShareDelegate::~ShareDelegate() {
    if (m_controller) m_controller->delegate = nullptr;
    if (m_hold) m_hold->delegate = nullptr;
}

platform::DocumentInteractionController* ShareDelegate::beginRequest(bool image, const std::string& name,
                                                                     const std::string& path,
                                                                     const std::string& documentType,
                                                                     const std::function<void()>& callback) {
    m_imageShared = image;
    m_callback = callback;
    auto controller =
        platform::DocumentInteractionController::withURL(platform::DocumentInteractionController::fileURLWithPath(path));
    if (!controller) return nullptr;
    m_controller = controller;
    // finish() drops this hold while m_controller stays, so controller() still gives the last
    // shared controller after completion.
    m_hold = controller;
    controller->delegate = this;
    controller->name = name;
    controller->documentType = documentType;
    return controller.get();
}

void ShareDelegate::openFileFromView(platform::View* anchor, const std::string& name, const std::string& path,
                                     const std::function<void()>& callback) {
    // Passing false makes the menu's dismissal the completion; a preview opened from the menu then
    // ends without calling back. A null anchor gives a default rectangle.
    if (auto* controller = beginRequest(false, name, path, "public.content", callback))
        controller->presentOptionsMenu(anchor ? anchor->frame() : platform::Rect(), anchor, true);
}

void ShareDelegate::openImageFromView(platform::View*, const std::string& name, const std::string& path,
                                      const std::function<void()>& callback) {
    if (auto* controller = beginRequest(true, name, path, "public.image", callback)) controller->presentPreview(false);
}

void ShareDelegate::previewDocumentWithURL(const std::string& fileURL) {
    auto controller = platform::DocumentInteractionController::withURL(fileURL);
    if (!controller) return;
    controller->delegate = this;
    m_hold = controller;
    controller->presentPreview(true);
}

platform::View* ShareDelegate::viewForPreview() const { return m_vc ? m_vc->view().get() : nullptr; }

platform::Rect ShareDelegate::rectForPreview() const {
    platform::View* v = viewForPreview();
    return v ? v->frame() : platform::Rect();
}

void ShareDelegate::didEndPreview(platform::DocumentInteractionController*) {
    if (m_imageShared) finish();
}

void ShareDelegate::didDismissOptionsMenu(platform::DocumentInteractionController*) {
    if (!m_imageShared) finish();
}

void ShareDelegate::finish() {
    // The hold goes before the callback runs: a share started inside it sets m_hold again, and
    // clearing it afterwards would drop that new controller.
    m_hold = nullptr;
    // A copy: the callback may start the next share, replacing m_callback.
    const std::function<void()> callback = m_callback;
    // An empty callback is skipped, as calling an empty std::function throws.
    if (callback) callback();
}

}  // namespace pf
