// The system's document-interaction controller as a recorder: every options menu
// or preview it presents is kept in a process-wide list, where tests end the
// preview or dismiss the menu, and the delegate is told. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace platform {

class DocumentInteractionController;

class DocumentInteractionDelegate {
public:
    virtual void didEndPreview(DocumentInteractionController* controller) = 0;
    virtual void didDismissOptionsMenu(DocumentInteractionController* controller) = 0;
    virtual void didDismissOpenInMenu(DocumentInteractionController* controller) = 0;

protected:
    ~DocumentInteractionDelegate() = default;
};

class DocumentInteractionController : public lang::Object {
public:
    enum Presentation { NONE, OPTIONS_MENU, PREVIEW };

    // A file URL ("file://" + absolute path); null for one that is not.
    static lang::Ptr<DocumentInteractionController> withURL(const std::string& fileURL);
    // "file://" + path; "" for an empty path.
    static std::string fileURLWithPath(const std::string& path);

    const std::string& url() const { return url_; }
    std::string name;
    std::string documentType;  // the uniform type ("public.content", "public.image")
    DocumentInteractionDelegate* delegate = nullptr;  // not owned

    // Both are recorded; the controller stays listed until dismissed or ended.
    void presentOptionsMenu(const Rect& from, View* inView, bool animated);
    void presentPreview(bool animated);

    Presentation presentation() const { return presentation_; }
    bool animated() const { return animated_; }
    const Rect& anchor() const { return anchor_; }

    // --- the user's side. Each does nothing unless that presentation is open.
    void endPreview();
    void dismissOptionsMenu();

    // Controllers with an open presentation, oldest first.
    static const std::vector<lang::Ptr<DocumentInteractionController>>& presented();
    static void clearPresented();

private:
    explicit DocumentInteractionController(const std::string& url) : url_(url) {}
    void close();

    std::string url_;
    Presentation presentation_ = NONE;
    bool animated_ = false;
    Rect anchor_;
};

}  // namespace platform
