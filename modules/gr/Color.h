// RGBA colour of four floats in [0, 1], made from and packed to 0xAARRGGBB.
#pragma once

#include <cstdint>

namespace gr {

class Color {
public:
    Color() = default;
    explicit Color(uint32_t argb);
    Color(float red, float green, float blue, float alpha)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    float getRed() const { return red_; }
    float getGreen() const { return green_; }
    float getBlue() const { return blue_; }
    float getAlpha() const { return alpha_; }

    // Each channel: 0 below 0 or for NaN, 255 above 1, else c * 255 truncated.
    uint32_t toARGB() const;

private:
    float red_ = 0.f;
    float green_ = 0.f;
    float blue_ = 0.f;
    float alpha_ = 0.f;
};

}  // namespace gr
