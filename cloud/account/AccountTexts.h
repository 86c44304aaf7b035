// The account screens' localised texts: each key's English fallback, and the
// lookup through the cloud client's localisation with that fallback.
#pragma once

#include <string>

namespace qvs {
namespace account {

class AccountTexts {
public:
    // The bundle's text of key, or its fallback when the bundle has none.
    static std::string text(const std::string& key);
    // The English fallback of key; "" for a key the screens do not use.
    static std::string fallback(const std::string& key);
};

}  // namespace account
}  // namespace qvs
