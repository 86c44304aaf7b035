/*
 * Looks texts up so that a missing key yields an editable entry, its reference surviving later
 * insertions.
 */
#include <game/TextGroup.h>

namespace game {

TextGroup::TextGroup() = default;
TextGroup::~TextGroup() = default;

std::string& TextGroup::getString(const std::string& key) {
    auto it = texts_.find(key);
    if (it != texts_.end()) return it->second;
    return texts_.emplace(key, key).first->second;
}

}  // namespace game
