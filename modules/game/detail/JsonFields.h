// Typed member reads of the JSON loaders: numbers through their double form as
// floats; a missing key or another type throws util::JSON's exception.
#pragma once

#include <cfloat>
#include <cmath>
#include <string>

#include <util/JSON.h>

namespace game {
namespace detail {

// A double beyond the float range becomes an infinity (a plain conversion would
// be undefined).
inline float toFloat(const util::JSON& value) {
    const double d = value.asNumber().doubleValue;
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(d);
}

inline float getFloat(const util::JSON& object, const std::string& key) { return toFloat(object.at(key)); }

// "compo" when present, else "compos"; null when neither is there.
inline const util::JSON::Array* compositeList(const util::JSON& document) {
    if (document.has("compo")) return &document.getArray("compo");
    if (document.has("compos")) return &document.getArray("compos");
    return nullptr;
}

// A composite's parts: "items" when present, else "sprites".
inline const util::JSON::Array& itemList(const util::JSON& composite) {
    return composite.has("items") ? composite.getArray("items") : composite.getArray("sprites");
}

}  // namespace detail
}  // namespace game
