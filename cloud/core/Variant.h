// A tagged value of the identity session's variables: none, string, bool, int64
// or double. A getter of another type throws qvs::Exception "Invalid type for Variant".
#pragma once

#include <cstdint>
#include <string>

namespace qvs {

class Variant {
public:
    enum Type : uint32_t { NONE = 0, STRING = 1, BOOL = 2, INT64 = 3, DOUBLE = 4 };

    Variant() = default;
    explicit Variant(const std::string& value) : type_(STRING), string_(value) {}
    explicit Variant(const char* value) : type_(STRING), string_(value ? value : "") {}
    explicit Variant(bool value) : type_(BOOL) { value_.b = value; }
    explicit Variant(int64_t value) : type_(INT64) { value_.i = value; }
    explicit Variant(double value) : type_(DOUBLE) { value_.d = value; }
    // Tests and readers of foreign data: any type number, values empty.
    static Variant ofType(uint32_t type);

    uint32_t getType() const { return type_; }
    const std::string& getString() const;
    bool getBool() const;
    int64_t getInt64() const;
    double getDouble() const;

private:
    void check(uint32_t type) const;

    uint32_t type_ = NONE;
    std::string string_;
    union {
        int64_t i;
        double d;
        bool b;
    } value_{0};
};

}  // namespace qvs
