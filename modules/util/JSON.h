// In-memory JSON document: one tagged value of six types. Objects keep their
// members sorted by key in one flat vector (binary-search lookups, writer output
// in ascending key order); a Number always carries both an int64 and a double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <lang/Exception.h>

namespace io {
class InputStream;
}

namespace util {

namespace detail {
class JsonVisitor;
}

class JSON {
public:
    // The numeric values are fixed: messages and the writer's nesting stack use them.
    enum class Type : uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

    // Both fields are always set; see the constructors for how one follows from the other.
    struct Number {
        int64_t intValue = 0;
        double doubleValue = 0.0;
    };

    using Array = std::vector<JSON>;
    using Member = std::pair<std::string, JSON>;
    // Sorted by key (std::string's operator<), no key twice.
    using Object = std::vector<Member>;

    class JSONException : public lang::Exception {
    public:
        using lang::Exception::Exception;
        ~JSONException() override;
    };

    // Thrown by the reader; keeps the pieces of its message.
    class ParseError : public JSONException {
    public:
        ParseError(const std::string& reason, uint64_t line, const std::string& excerpt);
        ~ParseError() override;
        uint64_t line() const { return line_; }
        const std::string& reason() const { return reason_; }
        const std::string& excerpt() const { return excerpt_; }

    private:
        uint64_t line_;
        std::string reason_;
        std::string excerpt_;
    };

    class BadType : public JSONException {
    public:
        BadType(Type expected, Type actual);
        ~BadType() override;
    };

    class KeyNotFound : public JSONException {
    public:
        explicit KeyNotFound(const std::string& key);
        ~KeyNotFound() override;
    };

    class IndexOutOfBounds : public JSONException {
    public:
        IndexOutOfBounds(size_t index, size_t size);
        ~IndexOutOfBounds() override;
    };

    // Thrown by the writer (and checkText) for a key or string that is not UTF-8:
    // JSON text cannot hold such bytes, and dropping or rewriting them would read
    // back as another value. The message names the byte by its position only, so
    // that it is safe to log.
    class NotUTF8 : public JSONException {
    public:
        NotUTF8(const std::string& text, size_t offset);
        ~NotUTF8() override;
    };

    // "Null", "Bool", ... or "(invalid)" for a value outside 0..5.
    static const char* typeName(Type type);

    JSON() noexcept : type_(Type::Null) {}
    // The empty value of the type; a value outside 1..5 gives Null.
    explicit JSON(Type type);
    JSON(bool value) noexcept : type_(Type::Bool) { payload_.b = value; }
    JSON(double value) noexcept;
    template <class I,
              std::enable_if_t<std::is_integral<I>::value && !std::is_same<I, bool>::value, int> = 0>
    JSON(I value) noexcept : JSON(fromInteger(value)) {}
    JSON(const Number& number) noexcept : type_(Type::Number) { new (&payload_.n) Number(number); }
    JSON(const char* text);
    JSON(const std::string& text);
    JSON(std::string&& text) noexcept : type_(Type::String) { new (&payload_.s) std::string(std::move(text)); }
    JSON(const Array& array);
    JSON(Array&& array) noexcept;
    // The members must already be sorted and free of duplicates.
    JSON(const Object& object);
    JSON(Object&& object) noexcept;
    // One String member per pair, in the map's order.
    JSON(const std::map<std::string, std::string>& map);

    JSON(const JSON& other);
    // Takes the payload; other keeps its type with an empty string/array/object
    // (a Bool or Number keeps its value).
    JSON(JSON&& other) noexcept : type_(other.type_) {
        // Scalars inline: the reader and every container move hand values over here.
        if (type_ == Type::Number) new (&payload_.n) Number(other.payload_.n);
        else if (type_ == Type::Bool) payload_.b = other.payload_.b;
        else if (type_ != Type::Null) moveFrom(other);
    }
    // Exchange: other ends up holding this value's former content.
    JSON& operator=(JSON&& other) noexcept;
    JSON& operator=(const JSON& other);
    JSON& operator=(const std::string& text);
    // Null, Bool and Number own nothing; only strings and containers go out of line.
    ~JSON() {
        if (type_ > Type::Number) destroyPayload();
    }

    void swap(JSON& other) noexcept;

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    // Throws BadType unless the value is of the expected type.
    void checkType(Type expected) const {
        if (type_ != expected) throwBadType(expected);
    }

    // The payload itself; each throws BadType for another type.
    bool asBool() const;
    const Number& asNumber() const;
    const std::string& asString() const;
    const Array& asArray() const {
        checkType(Type::Array);
        return payload_.a;
    }
    const Object& asObject() const {
        checkType(Type::Object);
        return payload_.o;
    }
    Array& asArray() {
        checkType(Type::Array);
        return payload_.a;
    }
    Object& asObject() {
        checkType(Type::Object);
        return payload_.o;
    }

    // Elements of an Array or members of an Object; 0 for any other type.
    size_t size() const;

    // Never throw: false / null for a non-object or a missing key.
    bool has(const std::string& key) const;
    const JSON* tryGet(const std::string& key) const;
    JSON* tryGet(const std::string& key);

    // Throw BadType on a non-object and KeyNotFound on a missing key.
    const JSON& operator[](const std::string& key) const;
    const JSON& at(const std::string& key) const;
    const JSON& get(const std::string& key) const;
    // Throws BadType on a non-array and IndexOutOfBounds past the end.
    const JSON& operator[](size_t index) const;

    // A Null becomes an empty Object; a missing key is inserted with a Null value.
    // The reference is valid until the next insertion into or removal from this object.
    JSON& operator[](const std::string& key);
    JSON& operator[](const char* key) { return (*this)[std::string(key)]; }
    const JSON& operator[](const char* key) const { return get(std::string(key)); }
    // A Null becomes an empty Array; grows to index + 1 elements (new ones Null).
    JSON& operator[](size_t index);
    template <class I, std::enable_if_t<std::is_integral<I>::value, int> = 0>
    JSON& operator[](I index) { return (*this)[static_cast<size_t>(index)]; }
    template <class I, std::enable_if_t<std::is_integral<I>::value, int> = 0>
    const JSON& operator[](I index) const { return (*this)[static_cast<size_t>(index)]; }

    // Throws BadType on a non-object (Null included); true when a member was erased.
    bool remove(const std::string& key);

    // Keyed getters: throwing lookup, then a type check.
    const std::string& getString(const std::string& key) const;
    bool getBool(const std::string& key) const;
    // The low 32 bits of the integer field (wraps, no range check).
    int getInt(const std::string& key) const;
    int64_t getInt64(const std::string& key) const;
    const Array& getArray(const std::string& key) const;
    // Keyed try-getters: null / empty when missing or of another type; never throw.
    const std::string* tryGetString(const std::string& key) const;
    const Object* tryGetObject(const std::string& key) const;
    const Array* tryGetArray(const std::string& key) const;
    std::optional<double> tryGetDouble(const std::string& key) const;

    // Depth-first walk, the root under an empty key.
    void accept(detail::JsonVisitor& visitor) const;

    // Compact (no whitespace) or pretty (tab-indented) text; pure ASCII. Throws
    // NotUTF8 for a value checkText refuses; otherwise the text reads back to a
    // value that writes as the same text.
    std::string toString(bool pretty = false) const;
    // Throws NotUTF8 when a key or string anywhere in the value is not UTF-8, so
    // that a value from outside can be refused where it enters, before it reaches
    // a stored document whose every later write would fail.
    void checkText() const;

    // Throw ParseError on malformed text; an empty text is an error.
    static JSON parse(const std::string& text);
    static JSON parse(io::InputStream& in);
    // Replaces this value by the parsed text; an empty text gives Null. Unchanged on error.
    void fromString(const std::string& text);

    // Same type and same content (Numbers compare both fields).
    bool operator==(const JSON& other) const;
    bool operator!=(const JSON& other) const { return !(*this == other); }

private:
    static Number numberFromInt(int64_t value) noexcept {
        return Number{value, static_cast<double>(value)};
    }
    static Number numberFromDouble(double value) noexcept;
    template <class I>
    static Number fromInteger(I value) noexcept {
        if (std::is_unsigned<I>::value && static_cast<uint64_t>(value) > static_cast<uint64_t>(INT64_MAX))
            return numberFromDouble(static_cast<double>(value));
        return numberFromInt(static_cast<int64_t>(value));
    }

    [[noreturn]] void throwBadType(Type expected) const;
    // Index of the first member whose key is not less than key.
    size_t lowerBound(const std::string& key) const;
    const JSON* find(const std::string& key) const;
    void destroyPayload() noexcept;
    // A hint to the cache: the storage this value's payload points to.
    void prefetchPayload() const noexcept;
    void moveFrom(JSON& other) noexcept;

    union Payload {
        Payload() noexcept {}
        ~Payload() {}
        bool b;
        Number n;
        std::string s;
        Array a;
        Object o;
    } payload_;
    Type type_;
};

}  // namespace util
