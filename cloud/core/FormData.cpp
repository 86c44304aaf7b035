/*
 * Keeps the pairs in one vector in insertion order and builds the text or the JSON from it anew on
 * each call.
 */
#include <core/FormData.h>

#include <core/Utils.h>

namespace qvs {

void FormData::add(const std::string& key, const std::string& value) { pairs_.emplace_back(key, value); }

// Goes through the whole list without stopping at a match: setting a to 9 in a=1, b=2, a=3 gives
// a=9, b=2, a=9.
void FormData::set(const std::string& key, const std::string& value) {
    bool found = false;
    for (Pair& p : pairs_) {
        if (p.first == key) {
            p.second = value;
            found = true;
        }
    }
    if (!found) add(key, value);
}

std::string FormData::toString() const {
    std::string text;
    for (const Pair& p : pairs_) text = Utils::appendQueryPair(text, p);
    return text;
}

util::JSON FormData::toJSON() const {
    // Starting as an Object makes an empty form an empty object, not a null value.
    util::JSON json(util::JSON::Type::Object);
    for (const Pair& p : pairs_) json[p.first] = p.second;
    return json;
}

}  // namespace qvs
