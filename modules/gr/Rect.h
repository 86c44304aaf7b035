// Integer pixel rectangle: left and top inclusive, right and bottom one past the
// last column and row, so width = right - left.
#pragma once

#include <cstdint>

namespace gr {

class Rect {
public:
    Rect() = default;
    Rect(int32_t width, int32_t height) : right_(width), bottom_(height) {}
    Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}

    int32_t getLeft() const { return left_; }
    int32_t getTop() const { return top_; }
    int32_t getRight() const { return right_; }
    int32_t getBottom() const { return bottom_; }
    int32_t getWidth() const { return right_ - left_; }
    int32_t getHeight() const { return bottom_ - top_; }

    void setLeft(int32_t v) { left_ = v; }
    void setTop(int32_t v) { top_ = v; }
    void setRight(int32_t v) { right_ = v; }
    void setBottom(int32_t v) { bottom_ = v; }

    bool operator!=(const Rect& o) const {
        return left_ != o.left_ || top_ != o.top_ || right_ != o.right_ || bottom_ != o.bottom_;
    }
    bool operator==(const Rect& o) const { return !(*this != o); }

private:
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};

}  // namespace gr
