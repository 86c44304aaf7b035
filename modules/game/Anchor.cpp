/*
 * Turns an anchor name into its number by a linear search of a constant table, and stores it in
 * the half of the anchor that the table entry names. The one-argument parse only measures the text
 * and hands it on.
 */
#include <game/Anchor.h>

#include <cstring>
#include <string>

#include <lang/Exception.h>

namespace game {

namespace {

struct Name {
    const char* text;
    size_t length;
    // Needed beside value because the two halves share numbers: TOP and LEFT are both 0.
    bool vertical;
    int32_t value;
    constexpr Name(const char* t, bool v, int32_t val)
        : text(t), length(std::char_traits<char>::length(t)), vertical(v), value(val) {}
};

constexpr Name NAMES[] = {
    {"TOP", true, Anchor::TOP},        {"VCENTER", true, Anchor::VCENTER},
    {"BOTTOM", true, Anchor::BOTTOM},  {"BASELINE", true, Anchor::BASELINE},
    {"VPIVOT", true, Anchor::VPIVOT},  {"LEFT", false, Anchor::LEFT},
    {"HCENTER", false, Anchor::HCENTER}, {"RIGHT", false, Anchor::RIGHT},
    {"HPIVOT", false, Anchor::HPIVOT},
};

}  // namespace

void Anchor::parse(const char* name) { parse(name, name ? std::strlen(name) : 0); }

void Anchor::parse(const char* name, size_t length) {
    if (!name) return;
    // Text with a zero byte inside reads up to it.
    length = ::strnlen(name, length);
    if (length == 0) return;
    for (const Name& n : NAMES) {
        // Lengths are compared first, so memcmp stays inside both texts and a mere prefix such as
        // "TOPX" does not match.
        if (n.length != length || std::memcmp(n.text, name, length) != 0) continue;
        if (n.vertical) vertical_ = n.value;
        else horizontal_ = n.value;
        return;
    }
    throw lang::Exception(lang::Format("Invalid anchor: {0}", name));
}

}  // namespace game
