// The close button of an ad web view: a square control with a normal and a
// highlighted bundle image (none when the ad draws its own close mark), image
// insets in points, and a tap that runs its action. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <ui/View.h>

namespace qvs {
namespace ads {

class CloseButton : public platform::View {
public:
    struct Insets {
        float top = 0, left = 0, bottom = 0, right = 0;
    };

    // normalImage, highlightedImage: bundle image names, "" for an invisible button.
    CloseButton(const std::string& normalImage, const std::string& highlightedImage, std::function<void()> action);

    const std::string& normalImage() const { return normalImage_; }
    const std::string& highlightedImage() const { return highlightedImage_; }
    const Insets& imageInsets() const { return insets_; }
    void setImageInsets(const Insets& insets) { insets_ = insets; }
    // A touch up inside.
    void tap();

private:
    std::string normalImage_;
    std::string highlightedImage_;
    Insets insets_;
    std::function<void()> action_;
};

}  // namespace ads
}  // namespace qvs
