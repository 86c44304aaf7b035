// Hands a file (options menu) or an image (preview) to the system's document
// sharing and calls a completion function when the user is done with it: a file
// share completes when its menu is dismissed, an image share when its preview
// ends. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <share/DocumentInteractionController.h>
#include <ui/View.h>
#include <ui/ViewController.h>

namespace pf {

class ShareDelegate : public lang::Object, public platform::DocumentInteractionDelegate {
public:
    // Takes the key window's root view controller for previews (may be null).
    ShareDelegate();
    ~ShareDelegate() override;

    // anchor: the view the menu points at (not owned). A path that gives no file
    // URL does nothing.
    void openFileFromView(platform::View* anchor, const std::string& name, const std::string& path,
                          const std::function<void()>& callback);
    void openImageFromView(platform::View* anchor, const std::string& name, const std::string& path,
                           const std::function<void()>& callback);
    // A preview of any document; no completion function.
    void previewDocumentWithURL(const std::string& fileURL);

    platform::ViewController* viewControllerForPreview() const { return m_vc; }
    platform::View* viewForPreview() const;
    platform::Rect rectForPreview() const;

    // platform::DocumentInteractionDelegate
    void didEndPreview(platform::DocumentInteractionController* controller) override;
    void didDismissOptionsMenu(platform::DocumentInteractionController* controller) override;
    void didDismissOpenInMenu(platform::DocumentInteractionController*) override {}

    platform::DocumentInteractionController* controller() const { return m_controller.get(); }

private:
    void finish();
    // The controller of one open request, held and delegated to this object;
    // null when the file's URL makes none.
    platform::DocumentInteractionController* beginRequest(bool image, const std::string& name,
                                                           const std::string& path, const std::string& documentType,
                                                           const std::function<void()>& callback);

    platform::ViewController* m_vc;  // not retained
    std::function<void()> m_callback;
    bool m_imageShared = false;
    lang::Ptr<platform::DocumentInteractionController> m_controller;
    // The extra hold on the controller of the open request.
    lang::Ptr<platform::DocumentInteractionController> m_hold;
};

}  // namespace pf
