// An image view of the account screens: the name of the bundle image it shows and
// the caps of a stretchable image (0 by 0: not stretched).
#pragma once

#include <string>

#include <ui/View.h>

namespace qvs {
namespace account {

class ImageView : public platform::View {
public:
    explicit ImageView(const platform::Rect& frame = platform::Rect()) : View(frame) {}

    const std::string& image() const { return image_; }
    void setImage(const std::string& image) { image_ = image; }
    float capWidth() const { return capWidth_; }
    float capHeight() const { return capHeight_; }
    void setStretchCaps(float width, float height) {
        capWidth_ = width;
        capHeight_ = height;
    }

private:
    std::string image_;
    float capWidth_ = 0;
    float capHeight_ = 0;
};

}  // namespace account
}  // namespace qvs
