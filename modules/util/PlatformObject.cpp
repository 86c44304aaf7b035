// The platform-object stand-in tree.
#include <util/PlatformObject.h>

#include <cstdio>

namespace util {

lang::Ptr<PlatformObject> PlatformObject::dictionary() { return new PlatformObject(DICTIONARY); }

lang::Ptr<PlatformObject> PlatformObject::array() { return new PlatformObject(ARRAY); }

lang::Ptr<PlatformObject> PlatformObject::string(const std::string& utf8) {
    PlatformObject* o = new PlatformObject(STRING);
    o->text_ = utf8;
    return o;
}

lang::Ptr<PlatformObject> PlatformObject::integer(int64_t value) {
    PlatformObject* o = new PlatformObject(NUMBER);
    o->numberType_ = INTEGER;
    o->integer_ = value;
    o->real_ = static_cast<double>(value);
    return o;
}

lang::Ptr<PlatformObject> PlatformObject::real(double value) {
    PlatformObject* o = new PlatformObject(NUMBER);
    o->numberType_ = REAL;
    o->real_ = value;
    // The range test comes before the cast because converting NaN or a value outside int64_t is
    // undefined behaviour. The bounds lie just inside 2^63 (about 9.22e18); beyond them
    // integerValue() is 0, while 2.9 gives 2.
    o->integer_ = value == value && value > -9.2e18 && value < 9.2e18 ? static_cast<int64_t>(value) : 0;
    return o;
}

lang::Ptr<PlatformObject> PlatformObject::boolean(bool value) {
    PlatformObject* o = new PlatformObject(NUMBER);
    o->numberType_ = BOOLEAN;
    o->integer_ = value ? 1 : 0;
    o->real_ = o->integer_;
    return o;
}

lang::Ptr<PlatformObject> PlatformObject::null() {
    // Created on the first call, and every call hands out this same object.
    static const lang::Ptr<PlatformObject> instance(new PlatformObject(NULL_OBJECT));
    return instance;
}

lang::Ptr<PlatformObject> PlatformObject::other(const std::string& className) {
    PlatformObject* o = new PlatformObject(OTHER);
    o->text_ = className;
    return o;
}

void PlatformObject::set(const std::string& key, const lang::Ptr<PlatformObject>& value) {
    lang::Ptr<PlatformObject> v = value ? value : null();
    // A linear search keeps insertion order and the keys unique: setting a, b and then a again
    // leaves a first, with the new value.
    for (Member& m : members_) {
        if (m.first == key) {
            m.second = v;
            return;
        }
    }
    members_.emplace_back(key, v);
}

// The pointer is borrowed from the member's Ptr, so replacing the value may end its life. A stored
// null comes back as the null object, which leaves nullptr to mean an absent key.
PlatformObject* PlatformObject::valueForKey(const std::string& key) const {
    for (const Member& m : members_) {
        if (m.first == key) return m.second.ptr();
    }
    return nullptr;
}

void PlatformObject::add(const lang::Ptr<PlatformObject>& element) {
    elements_.push_back(element ? element : null());
}

std::string PlatformObject::stringValue() const {
    if (kind_ == STRING) return text_;
    if (kind_ != NUMBER) return std::string();
    // Large enough for both formats: the longest real has a sign, 16 digits, a point and a
    // four-character exponent after the e, and an int64_t needs at most 20 characters.
    char buffer[32];
    if (numberType_ == REAL) {
        // With 16 digits 0.1 prints as "0.1", where 17 would give "0.10000000000000001"; a whole
        // real such as 2.0 prints as "2".
        std::snprintf(buffer, sizeof buffer, "%.16g", real_);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(integer_));
    }
    return buffer;
}

}  // namespace util
