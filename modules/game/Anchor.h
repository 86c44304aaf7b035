// Where a drawing position lies on a sprite, composite sprite or text: a vertical
// value in the low 32 bits and a horizontal one in the high 32 bits of one 64-bit
// value, passed by value. Each drawing class states the offsets it applies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace game {

class Anchor {
public:
    enum Vertical : int32_t { TOP = 0, VCENTER = 1, BOTTOM = 2, BASELINE = 3, VPIVOT = 4 };
    enum Horizontal : int32_t { LEFT = 0, HCENTER = 1, RIGHT = 2, HPIVOT = 3 };

    constexpr Anchor() = default;
    constexpr Anchor(int32_t vertical, int32_t horizontal) : vertical_(vertical), horizontal_(horizontal) {}
    // From the packed form: vertical in bits 0-31, horizontal in bits 32-63.
    static constexpr Anchor fromBits(int64_t bits) {
        return Anchor(static_cast<int32_t>(static_cast<uint64_t>(bits) & 0xFFFFFFFFu),
                      static_cast<int32_t>(static_cast<uint64_t>(bits) >> 32));
    }
    constexpr int64_t toBits() const {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(horizontal_)) << 32) |
                                    static_cast<uint32_t>(vertical_));
    }

    constexpr int32_t vertical() const { return vertical_; }
    constexpr int32_t horizontal() const { return horizontal_; }
    void setVertical(int32_t v) { vertical_ = v; }
    void setHorizontal(int32_t h) { horizontal_ = h; }

    // Applies one name ("TOP" .. "VPIVOT", "LEFT" .. "HPIVOT", compared exactly) to
    // its half, leaving the other half as it is. Null or empty changes nothing; any
    // other text throws lang::Exception "Invalid anchor: {0}".
    void parse(const char* name);
    // The same for length bytes from name (a Lua string's): the same results,
    // without measuring the text.
    void parse(const char* name, size_t length);

    constexpr bool operator==(const Anchor& o) const {
        return vertical_ == o.vertical_ && horizontal_ == o.horizontal_;
    }
    constexpr bool operator!=(const Anchor& o) const { return !(*this == o); }

private:
    int32_t vertical_ = TOP;
    int32_t horizontal_ = LEFT;
};

}  // namespace game
