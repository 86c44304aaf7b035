#include <game/Anchor.h>

#include <cstring>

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

}  // namespace

void Anchor::parse(const char* name) {
    if (!name || !*name) return;
    for (const Name& n : NAMES) {
        if (std::strcmp(n.text, name) != 0) continue;
        if (n.vertical) vertical_ = n.value;
        else horizontal_ = n.value;
        return;
    }
    throw lang::Exception(lang::Format("Invalid anchor: {0}", name));
}

}  // namespace game
