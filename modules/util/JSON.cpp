// util::JSON: construction, exchange, lookups, traversal and its exceptions.
// Text input and output live in JSONReader.cpp and JSONWriter.cpp.
#include <util/JSON.h>

#include <util/detail/JsonParser.h>
#include <util/detail/JsonVisitor.h>

#include <lang/Strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace util {

// --- exceptions --------------------------------------------------------------

JSON::JSONException::~JSONException() = default;

// The placeholders are numbered by argument, so the excerpt ({2}) is printed ahead of the line
// number ({1}). The three pieces are also stored, so a handler can read them without taking the
// message apart.
JSON::ParseError::ParseError(const std::string& reason, uint64_t line, const std::string& excerpt)
    : JSONException(lang::Format("Parsing JSON failed!\nReason: {0}\nInput: \"{2}\" on line {1}",
                                 reason, static_cast<double>(line), excerpt)),
      line_(line),
      reason_(reason),
      excerpt_(excerpt) {}

JSON::ParseError::~ParseError() = default;

JSON::BadType::BadType(Type expected, Type actual)
    : JSONException(lang::Format("Expected type: {0}, got: {1}", typeName(expected), typeName(actual))) {}

JSON::BadType::~BadType() = default;

JSON::KeyNotFound::KeyNotFound(const std::string& key)
    : JSONException(lang::Format("Key \"{0}\" not found", key)) {}

JSON::KeyNotFound::~KeyNotFound() = default;

JSON::IndexOutOfBounds::IndexOutOfBounds(size_t index, size_t size)
    : JSONException(lang::Format("Index {0} out of bounds, size: {1}", static_cast<double>(index),
                                 static_cast<double>(size))) {}

JSON::IndexOutOfBounds::~IndexOutOfBounds() = default;

// An offset at or past the end prints byte 00, since text[offset] is read only after the bounds
// test.
JSON::NotUTF8::NotUTF8(const std::string& text, size_t offset)
    : JSONException(lang::Format("Text is not UTF-8 at byte {0} of {1} (0x{2}); it cannot be written as JSON",
                                 static_cast<double>(offset), static_cast<double>(text.size()),
                                 lang::format("%02X", offset < text.size() ? static_cast<unsigned char>(text[offset]) : 0u))) {}

JSON::NotUTF8::~NotUTF8() = default;

const char* JSON::typeName(Type type) {
    switch (type) {
        case Type::Null: return "Null";
        case Type::Bool: return "Bool";
        case Type::Number: return "Number";
        case Type::String: return "String";
        case Type::Array: return "Array";
        case Type::Object: return "Object";
    }
    return "(invalid)";
}

// --- construction ------------------------------------------------------------

JSON::Number JSON::numberFromDouble(double value) noexcept {
    // Truncation toward zero, saturating at the int64 limits; NaN gives 0.
    int64_t i;
    // NaN must be tested first: it fails both comparisons below and would reach the cast, which is
    // undefined for it. The limits are written as 2 to the 63rd because a double holds that
    // exactly but not INT64_MAX. So -2.7 gives -2 and 1e300 gives INT64_MAX.
    if (std::isnan(value)) i = 0;
    else if (value >= 9223372036854775808.0) i = INT64_MAX;
    else if (value <= -9223372036854775808.0) i = INT64_MIN;
    else i = static_cast<int64_t>(value);
    // The double is kept as given, even where the integer was truncated or saturated; NaN becomes
    // {0, NaN}.
    return Number{i, value};
}

// Payload's own constructor starts no member, so strings, containers and Numbers need placement
// new before use. The tag decides later which member gets destroyed, so the two must agree.
JSON::JSON(Type type) : type_(type) {
    switch (type) {
        case Type::Bool: payload_.b = false; break;
        case Type::Number: new (&payload_.n) Number(); break;
        case Type::String: new (&payload_.s) std::string(); break;
        case Type::Array: new (&payload_.a) Array(); break;
        case Type::Object: new (&payload_.o) Object(); break;
        // An unlisted value is retagged Null here; otherwise the destructor would go by a tag that
        // has no payload behind it.
        default: type_ = Type::Null; break;
    }
}

JSON::JSON(double value) noexcept : type_(Type::Number) { new (&payload_.n) Number(numberFromDouble(value)); }

// A null pointer gives an empty String, not a Null value.
JSON::JSON(const char* text) : type_(Type::String) { new (&payload_.s) std::string(text ? text : ""); }

JSON::JSON(const std::string& text) : type_(Type::String) { new (&payload_.s) std::string(text); }

JSON::JSON(const Array& array) : type_(Type::Array) { new (&payload_.a) Array(array); }

JSON::JSON(Array&& array) noexcept : type_(Type::Array) { new (&payload_.a) Array(std::move(array)); }

// The order is not checked here. lowerBound does a binary search, so an unsorted vector would make
// lookups, insertions and removals miss members that exist.
JSON::JSON(const Object& object) : type_(Type::Object) { new (&payload_.o) Object(object); }

JSON::JSON(Object&& object) noexcept : type_(Type::Object) { new (&payload_.o) Object(std::move(object)); }

JSON::JSON(const std::map<std::string, std::string>& map) : type_(Type::Object) {
    // The map already iterates in the members' order (std::string's operator<),
    // each key once. Built aside, so that a throw leaves no half-made payload.
    Object o;
    o.reserve(map.size());
    for (const auto& pair : map) o.emplace_back(pair.first, JSON(pair.second));
    new (&payload_.o) Object(std::move(o));
}

// A deep copy: copying an Array or Object runs this constructor again for each nested value, one
// level of recursion per level of nesting. If an allocation throws, the value was never
// constructed and its destructor does not run.
JSON::JSON(const JSON& other) : type_(other.type_) {
    switch (other.type_) {
        case Type::Bool: payload_.b = other.payload_.b; break;
        case Type::Number: new (&payload_.n) Number(other.payload_.n); break;
        case Type::String: new (&payload_.s) std::string(other.payload_.s); break;
        case Type::Array: new (&payload_.a) Array(other.payload_.a); break;
        case Type::Object: new (&payload_.o) Object(other.payload_.o); break;
        default: break;
    }
}

namespace {

// Values ahead of the one being destroyed whose storage is fetched into the cache
// meanwhile: a parsed document's containers lie apart in memory, and reaching
// each one's first element is otherwise a stall per container.
constexpr size_t PREFETCH_AHEAD = 8;

// Of a container's storage, up to this many bytes from its start are fetched ahead.
constexpr size_t PREFETCH_BYTES = 512;

// Touches one address per 64 bytes, at most 8 of them: 100 bytes give offsets 0 and 64, and 0
// bytes give none, so an empty container's data pointer is not used. A prefetch does not fault and
// changes no values.
inline void prefetch(const void* address, size_t bytes = 1) {
#if defined(__GNUC__)
    const char* p = static_cast<const char*>(address);
    const size_t n = bytes < PREFETCH_BYTES ? bytes : PREFETCH_BYTES;
    for (size_t offset = 0; offset < n; offset += 64) __builtin_prefetch(p + offset);
#else
    (void)address;
    (void)bytes;
#endif
}

}  // namespace

// Null, Bool and Number are left out because their payload lies inside the value itself, with no
// storage elsewhere to fetch.
void JSON::prefetchPayload() const noexcept {
    switch (type_) {
        case Type::String: prefetch(payload_.s.data()); break;
        case Type::Array: prefetch(payload_.a.data(), payload_.a.size() * sizeof(JSON)); break;
        case Type::Object: prefetch(payload_.o.data(), payload_.o.size() * sizeof(Member)); break;
        default: break;
    }
}

// Ends the payload's lifetime and leaves a Null, recursing once per level of nesting. Moving code
// calls it before building a new payload in the same place.
void JSON::destroyPayload() noexcept {
    switch (type_) {
        case Type::String: payload_.s.~basic_string(); break;
        case Type::Array: {
            Array& a = payload_.a;
            const size_t n = a.size();
            // Primes the window, which the next loop then keeps 8 ahead. With 20 elements this
            // fetches 0 to 7, then i = 0 fetches 8 and i = 11 fetches 19; from i = 12 on nothing
            // is left to fetch.
            for (size_t i = 0; i < n && i < PREFETCH_AHEAD; ++i) a[i].prefetchPayload();
            for (size_t i = 0; i < n; ++i) {
                if (i + PREFETCH_AHEAD < n) a[i + PREFETCH_AHEAD].prefetchPayload();
                // Relies on the enum's order: the types above Number are those that own storage. A
                // destroyed element is left as Null.
                if (a[i].type_ > Type::Number) a[i].destroyPayload();
            }
            // By now no element owns anything, so the element destructors run by the vector find
            // nothing to do and just its storage is freed.
            a.~Array();
            break;
        }
        case Type::Object: {
            // Values first, each container's storage fetched ahead; the keys go
            // with the members' own storage.
            Object& o = payload_.o;
            const size_t n = o.size();
            for (size_t i = 0; i < n && i < PREFETCH_AHEAD; ++i) o[i].second.prefetchPayload();
            for (size_t i = 0; i < n; ++i) {
                if (i + PREFETCH_AHEAD < n) {
                    o[i + PREFETCH_AHEAD].second.prefetchPayload();
                    prefetch(o[i + PREFETCH_AHEAD].first.data());
                }
                if (o[i].second.type_ > Type::Number) o[i].second.destroyPayload();
            }
            o.~Object();
            break;
        }
        default: break;
    }
    // With the tag at Null, a following destructor or second call does not destroy the payload
    // again.
    type_ = Type::Null;
}

// This value holds no payload on entry (its tag may already be other's). other keeps its type, with an empty
// string or container (a Bool or Number keeps its value).
void JSON::moveFrom(JSON& other) noexcept {
    type_ = other.type_;
    switch (other.type_) {
        case Type::Bool: payload_.b = other.payload_.b; break;
        case Type::Number: new (&payload_.n) Number(other.payload_.n); break;
        case Type::String:
            new (&payload_.s) std::string(std::move(other.payload_.s));
            // The standard promises just a valid state for a moved-from string, not an empty one;
            // clear makes it empty for certain.
            other.payload_.s.clear();
            break;
        case Type::Array:
            new (&payload_.a) Array(std::move(other.payload_.a));
            other.payload_.a.clear();
            break;
        case Type::Object:
            new (&payload_.o) Object(std::move(other.payload_.o));
            other.payload_.o.clear();
            break;
        default: break;
    }
}

void JSON::swap(JSON& other) noexcept {
    // Also keeps the memcpy calls below from copying a region onto itself, which is undefined.
    if (this == &other) return;
    // Fast paths: two payloads of one type exchange in place; two scalars (which
    // own nothing) exchange their bytes.
    if (type_ == other.type_) {
        // Two scalars of one type leave through default and are exchanged as bytes below.
        switch (type_) {
            case Type::String: payload_.s.swap(other.payload_.s); return;
            case Type::Array: payload_.a.swap(other.payload_.a); return;
            case Type::Object: payload_.o.swap(other.payload_.o); return;
            default: break;
        }
    }
    if (type_ <= Type::Number && other.type_ <= Type::Number) {
        // Number is the largest scalar payload, so its size covers a Bool as well. For a Null the
        // bytes carry no meaning; the exchanged tags say how to read them.
        unsigned char held[sizeof(Number)];
        std::memcpy(held, &payload_, sizeof held);
        std::memcpy(static_cast<void*>(&payload_), &other.payload_, sizeof held);
        std::memcpy(static_cast<void*>(&other.payload_), held, sizeof held);
        std::swap(type_, other.type_);
        return;
    }
    // Mixed types with at least one owner. Take String "a" and Array [1]: tmp takes "a", this is
    // left an empty String and destroyed, then takes [1]; other, now an empty Array, is destroyed
    // and takes "a". Each destroyPayload must come before its moveFrom, which constructs over the
    // place without releasing what is there.
    JSON tmp(std::move(*this));
    destroyPayload();
    moveFrom(other);
    other.destroyPayload();
    other.moveFrom(tmp);
}

// The former content is not released here but lives on in other until that is destroyed or
// reassigned. Assigning a value to itself changes nothing.
JSON& JSON::operator=(JSON&& other) noexcept {
    swap(other);
    return *this;
}

JSON& JSON::operator=(const JSON& other) {
    if (this != &other) {
        // The copy is finished before this value is touched, so a throw leaves it unchanged, and
        // other may be a part of this value. The old content dies with copy at the end of the
        // block.
        JSON copy(other);
        swap(copy);
    }
    return *this;
}

JSON& JSON::operator=(const std::string& text) {
    // Copied first, so text may be this value's own string.
    JSON value(text);
    swap(value);
    return *this;
}

// --- inspection --------------------------------------------------------------

void JSON::throwBadType(Type expected) const { throw BadType(expected, type_); }

// The as-accessors do not convert: asBool on the Number 1 throws BadType.
bool JSON::asBool() const {
    checkType(Type::Bool);
    return payload_.b;
}

const JSON::Number& JSON::asNumber() const {
    checkType(Type::Number);
    return payload_.n;
}

const std::string& JSON::asString() const {
    checkType(Type::String);
    return payload_.s;
}

// A String counts as 0 too, whatever its length.
size_t JSON::size() const {
    if (type_ == Type::Array) return payload_.a.size();
    if (type_ == Type::Object) return payload_.o.size();
    return 0;
}

namespace {
// Objects up to this many members are searched from the front.
constexpr size_t SMALL_OBJECT = 8;
}  // namespace

// The caller must have made sure this is an Object, as the payload is read unchecked. With keys a,
// c, e the key c gives 1, d gives 2 and z gives 3, the size, so callers must test both the range
// and the key found. jsonKeyLess has to order keys as std::string's operator< does, since
// operator[] and remove compare with that.
size_t JSON::lowerBound(const std::string& key) const {
    const Object& o = payload_.o;
    const auto at = std::lower_bound(o.begin(), o.end(), key, [](const Member& member, const std::string& k) {
        return detail::jsonKeyLess(member.first.data(), member.first.size(), k.data(), k.size());
    });
    return static_cast<size_t>(at - o.begin());
}

// The lookup behind the get and tryGet families. A non-object and a missing key both give null;
// callers that must tell them apart check the type first.
const JSON* JSON::find(const std::string& key) const {
    if (type_ != Type::Object) return nullptr;
    const Object& o = payload_.o;
    if (o.size() <= SMALL_OBJECT) {
        // A few members: comparing sizes first rules most of them out without
        // looking at their bytes.
        for (const Member& member : o) {
            if (member.first.size() == key.size() && std::memcmp(member.first.data(), key.data(), key.size()) == 0)
                return &member.second;
        }
        return nullptr;
    }
    const size_t pos = lowerBound(key);
    // lowerBound gives the place where the key would stand, which may be the end or another key's
    // member, hence both tests.
    if (pos < o.size() && o[pos].first == key) return &o[pos].second;
    return nullptr;
}

bool JSON::has(const std::string& key) const { return find(key) != nullptr; }

const JSON* JSON::tryGet(const std::string& key) const { return find(key); }

// The cast is legitimate because this overload runs on a non-const value, so the member found is
// not const either.
JSON* JSON::tryGet(const std::string& key) { return const_cast<JSON*>(find(key)); }

const JSON& JSON::get(const std::string& key) const {
    // Checked ahead of find, whose null would otherwise report a non-object as KeyNotFound.
    checkType(Type::Object);
    const JSON* value = find(key);
    if (!value) throw KeyNotFound(key);
    return *value;
}

// Constness picks the behaviour: here a missing key throws, while the non-const overload inserts
// it.
const JSON& JSON::operator[](const std::string& key) const { return get(key); }

const JSON& JSON::at(const std::string& key) const { return get(key); }

const JSON& JSON::operator[](size_t index) const {
    checkType(Type::Array);
    // A negative index from the integral overload arrives as a huge size_t and is refused here: -1
    // becomes SIZE_MAX.
    if (index >= payload_.a.size()) throw IndexOutOfBounds(index, payload_.a.size());
    return payload_.a[index];
}

JSON& JSON::operator[](const std::string& key) {
    // The payload is built before the tag changes. Any type other than Null or Object is refused
    // by checkType below, never replaced.
    if (type_ == Type::Null) {
        new (&payload_.o) Object();
        type_ = Type::Object;
    }
    checkType(Type::Object);
    Object& o = payload_.o;
    const size_t pos = lowerBound(key);
    // The member at pos is not less than key, so if key is not less than it either, the two are
    // equal.
    if (pos < o.size() && !(key < o[pos].first)) return o[pos].second;
    // Inserting at pos keeps the keys sorted: adding b to a, c finds pos 1 and goes between them.
    // Later members shift, so adding keys in ascending order is cheapest.
    return o.emplace(o.begin() + static_cast<ptrdiff_t>(pos), key, JSON())->second;
}

JSON& JSON::operator[](size_t index) {
    if (type_ == Type::Null) {
        new (&payload_.a) Array();
        type_ = Type::Array;
    }
    checkType(Type::Array);
    Array& a = payload_.a;
    if (index >= a.size()) {
        // Tested before index + 1 is formed: for SIZE_MAX, which is what -1 becomes, the sum would
        // wrap to 0 and the resize would empty the array.
        if (index >= a.max_size()) throw std::length_error("JSON array index too large");
        // Index 5 on an empty array makes 6 elements, 0 to 4 staying Null. Growth may move the
        // storage, which invalidates references to earlier elements.
        a.resize(index + 1);
    }
    return a[index];
}

bool JSON::remove(const std::string& key) {
    checkType(Type::Object);
    Object& o = payload_.o;
    const size_t pos = lowerBound(key);
    // As in operator[], pos at the end or a key less than the one at pos means the key is absent.
    if (pos >= o.size() || key < o[pos].first) return false;
    // The later members move down by one, which keeps the order but invalidates references to
    // them.
    o.erase(o.begin() + static_cast<ptrdiff_t>(pos));
    return true;
}

// --- keyed accessors ---------------------------------------------------------

const std::string& JSON::getString(const std::string& key) const { return get(key).asString(); }

bool JSON::getBool(const std::string& key) const { return get(key).asBool(); }

int JSON::getInt(const std::string& key) const {
    // The unsigned steps keep the low 32 bits: 4294967297 gives 1 and 4294967295 gives -1. A
    // Number saturated at INT64_MAX also gives -1.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(get(key).asNumber().intValue)));
}

// Returns the stored integer, so a value built from the double 2.9 gives 2.
int64_t JSON::getInt64(const std::string& key) const { return get(key).asNumber().intValue; }

const JSON::Array& JSON::getArray(const std::string& key) const { return get(key).asArray(); }

// The pointer leads into this object's own storage, so inserting or removing members can
// invalidate it. A null does not tell a missing key from one of another type.
const std::string* JSON::tryGetString(const std::string& key) const {
    const JSON* v = find(key);
    return v && v->type_ == Type::String ? &v->payload_.s : nullptr;
}

const JSON::Object* JSON::tryGetObject(const std::string& key) const {
    const JSON* v = find(key);
    return v && v->type_ == Type::Object ? &v->payload_.o : nullptr;
}

const JSON::Array* JSON::tryGetArray(const std::string& key) const {
    const JSON* v = find(key);
    return v && v->type_ == Type::Array ? &v->payload_.a : nullptr;
}

std::optional<double> JSON::tryGetDouble(const std::string& key) const {
    const JSON* v = find(key);
    // Returned by value, unlike the pointers above. Integers beyond 2 to the 53rd may come back
    // rounded: 9007199254740993 gives 9007199254740992.
    if (v && v->type_ == Type::Number) return v->payload_.n.doubleValue;
    return std::nullopt;
}

// --- traversal and comparison ------------------------------------------------

namespace {

// Reports containers as matched begin and end calls around their contents, with the key passed to
// begin alone. {"a":[1]} gives beginObject with an empty key, beginArray("a"), visit("", 1, 1.0),
// endArray, endObject. Recursion goes as deep as the nesting.
void visitValue(const JSON& value, const std::string& key, detail::JsonVisitor& visitor) {
    // Array elements have no key; one shared empty string serves them all.
    static const std::string noKey;
    switch (value.type()) {
        case JSON::Type::Null: visitor.visit(key); break;
        case JSON::Type::Bool: visitor.visit(key, value.asBool()); break;
        case JSON::Type::Number: {
            const JSON::Number& n = value.asNumber();
            // Both fields are handed over, leaving the visitor to choose which one represents the
            // number.
            visitor.visit(key, n.intValue, n.doubleValue);
            break;
        }
        case JSON::Type::String: visitor.visit(key, value.asString()); break;
        case JSON::Type::Array:
            visitor.beginArray(key);
            for (const JSON& element : value.asArray()) visitValue(element, noKey, visitor);
            visitor.endArray();
            break;
        case JSON::Type::Object:
            visitor.beginObject(key);
            for (const JSON::Member& member : value.asObject()) visitValue(member.second, member.first, visitor);
            visitor.endObject();
            break;
    }
}

}  // namespace

void JSON::accept(detail::JsonVisitor& visitor) const { visitValue(*this, std::string(), visitor); }

namespace {

// The offset in the exception counts from the start of this one key or string, not of the whole
// document.
void checkUTF8(const std::string& text) {
    const size_t bad = lang::findInvalidUTF8(text);
    if (bad != std::string::npos) throw JSON::NotUTF8(text, bad);
}

}  // namespace

void JSON::checkText() const {
    switch (type_) {
        case Type::String: checkUTF8(payload_.s); break;
        case Type::Array:
            for (const JSON& element : payload_.a) element.checkText();
            break;
        case Type::Object:
            for (const Member& member : payload_.o) {
                // Keys are checked as well as values, each key before its value, and the first bad
                // text found ends the walk.
                checkUTF8(member.first);
                member.second.checkText();
            }
            break;
        default: break;
    }
}

// Types must match first, so the Bool false and the Number 0 differ, and two Nulls are equal
// through default.
bool JSON::operator==(const JSON& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Bool: return payload_.b == other.payload_.b;
        case Type::Number: {
            const Number &a = payload_.n, &b = other.payload_.n;
            // NaN counts as equal to NaN here, or a value holding one would differ from its own
            // copy. Both fields are needed: 0.5 and 0.25 share the integer 0, while
            // 9007199254740993 and 9007199254740992 share a double.
            const bool sameDouble = a.doubleValue == b.doubleValue ||
                                    (std::isnan(a.doubleValue) && std::isnan(b.doubleValue));
            return a.intValue == b.intValue && sameDouble;
        }
        case Type::String: return payload_.s == other.payload_.s;
        case Type::Array: return payload_.a == other.payload_.a;
        // A member-by-member comparison is enough because both sides are sorted by key; the order
        // of insertion has no effect.
        case Type::Object: return payload_.o == other.payload_.o;
        default: return true;
    }
}

}  // namespace util
