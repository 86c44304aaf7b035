#include <game/Anchor.h>

#include <cstring>

#include <lang/Exception.h>

namespace game {

namespace {

struct Name {
    const char* text;
    size_t length;
    bool vertical;
    int32_t value;
};

constexpr Name NAMES[] = {
    {"TOP", 3, true, Anchor::TOP},        {"VCENTER", 7, true, Anchor::VCENTER},
    {"BOTTOM", 6, true, Anchor::BOTTOM},  {"BASELINE", 8, true, Anchor::BASELINE},
    {"VPIVOT", 6, true, Anchor::VPIVOT},  {"LEFT", 4, false, Anchor::LEFT},
    {"HCENTER", 7, false, Anchor::HCENTER}, {"RIGHT", 5, false, Anchor::RIGHT},
    {"HPIVOT", 6, false, Anchor::HPIVOT},
};

// strcmp(a, b) == 0 in line: the names are a few letters long.
bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

void Anchor::parse(const char* name) {
    if (!name || !*name) return;
    for (const Name& n : NAMES) {
        // The first letters tell all names apart but three pairs.
        if (n.text[0] != name[0] || !sameText(n.text, name)) continue;
        if (n.vertical) vertical_ = n.value;
        else horizontal_ = n.value;
        return;
    }
    throw lang::Exception(lang::Format("Invalid anchor: {0}", name));
}

void Anchor::parse(const char* name, size_t length) {
    for (const Name& n : NAMES) {
        if (n.length != length || std::memcmp(n.text, name, length) != 0) continue;
        if (n.vertical) vertical_ = n.value;
        else horizontal_ = n.value;
        return;
    }
    // Text with a zero byte inside reads up to it; null, empty and other text
    // behave as in the form above.
    parse(name);
}

}  // namespace game
