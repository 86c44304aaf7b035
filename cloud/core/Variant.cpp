/*
 * Getters compare the tag before they touch the string or the union, so a union member is read
 * only under its own tag.
 */
#include <core/Variant.h>

#include <core/Exception.h>

namespace qvs {

Variant Variant::ofType(uint32_t type) {
    Variant v;
    v.type_ = type;
    return v;
}

void Variant::check(uint32_t type) const {
    // Exact match, no conversion: getDouble on an INT64 throws too.
    if (type_ != type) throw Exception("Invalid type for Variant", -1);
}

const std::string& Variant::getString() const {
    check(STRING);
    return string_;
}

bool Variant::getBool() const {
    check(BOOL);
    return value_.b;
}

int64_t Variant::getInt64() const {
    check(INT64);
    return value_.i;
}

double Variant::getDouble() const {
    check(DOUBLE);
    return value_.d;
}

}  // namespace qvs
