// Conversions between packed 0xAARRGGBB and float channels.
#include <gr/Color.h>

namespace gr {

namespace {

constexpr float INV_255 = 1.f / 255.f;

// The range checks come first because converting NaN or an out-of-range float to an integer is
// undefined. A channel of 0.5 gives 127.5, cut to 127.
uint32_t toByte(float c) {
    if (!(c >= 0.f)) return 0;  // also NaN
    if (c > 1.f) return 255;
    return static_cast<uint32_t>(c * 255.f);
}

}  // namespace

// Alpha needs no mask: shifting 32 bits right by 24 leaves eight.
Color::Color(uint32_t argb)
    : red_(static_cast<float>((argb >> 16) & 255) * INV_255),
      green_(static_cast<float>((argb >> 8) & 255) * INV_255),
      blue_(static_cast<float>(argb & 255) * INV_255),
      alpha_(static_cast<float>(argb >> 24) * INV_255) {}

uint32_t Color::toARGB() const {
    return toByte(alpha_) << 24 | toByte(red_) << 16 | toByte(green_) << 8 | toByte(blue_);
}

}  // namespace gr
