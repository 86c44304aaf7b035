#include <game/Anchor.h>

#include <lang/Exception.h>

namespace game {

namespace {

struct Name {
    const char* text;
    bool vertical;
    int32_t value;
};

constexpr Name NAMES[] = {
    {"TOP", true, Anchor::TOP},        {"VCENTER", true, Anchor::VCENTER},
    {"BOTTOM", true, Anchor::BOTTOM},  {"BASELINE", true, Anchor::BASELINE},
    {"VPIVOT", true, Anchor::VPIVOT},  {"LEFT", false, Anchor::LEFT},
    {"HCENTER", false, Anchor::HCENTER}, {"RIGHT", false, Anchor::RIGHT},
    {"HPIVOT", false, Anchor::HPIVOT},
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

}  // namespace game
