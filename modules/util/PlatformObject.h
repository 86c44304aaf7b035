// The small object tree that stands in for the platform's property-list objects on
// Linux (dictionary, array, string, number, null, and objects of other classes),
// used by the platform stand-ins, e.g. for remote-notification payloads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace util {

class PlatformObject : public lang::Object {
public:
    enum Kind { DICTIONARY, ARRAY, STRING, NUMBER, NULL_OBJECT, OTHER };
    enum NumberType { INTEGER, REAL, BOOLEAN };
    using Member = std::pair<std::string, lang::Ptr<PlatformObject>>;

    static lang::Ptr<PlatformObject> dictionary();
    static lang::Ptr<PlatformObject> array();
    static lang::Ptr<PlatformObject> string(const std::string& utf8);
    static lang::Ptr<PlatformObject> integer(int64_t value);
    static lang::Ptr<PlatformObject> real(double value);
    static lang::Ptr<PlatformObject> boolean(bool value);
    // The one null object (shared, like the platform's).
    static lang::Ptr<PlatformObject> null();
    // An object of a class with no JSON form (dates, data, ...).
    static lang::Ptr<PlatformObject> other(const std::string& className);

    Kind kind() const { return kind_; }
    // The class name an OTHER object was made with; empty for the rest.
    const std::string& className() const { return text_; }

    // Dictionary: keys in insertion order; set replaces the value of a present key
    // in place. A null value is stored as the null object.
    void set(const std::string& key, const lang::Ptr<PlatformObject>& value);
    // The value for key, null when absent.
    PlatformObject* valueForKey(const std::string& key) const;
    const std::vector<Member>& members() const { return members_; }

    // Array: elements in order; a null element is stored as the null object.
    void add(const lang::Ptr<PlatformObject>& element);
    const std::vector<lang::Ptr<PlatformObject>>& elements() const { return elements_; }

    // String: its UTF-8 text. Number: the platform's text of the number: "1"/"0"
    // for booleans, decimal integers, and up to 16 significant digits for reals.
    std::string stringValue() const;
    NumberType numberType() const { return numberType_; }
    int64_t integerValue() const { return integer_; }
    double doubleValue() const { return real_; }

private:
    explicit PlatformObject(Kind kind) : kind_(kind) {}

    Kind kind_;
    NumberType numberType_ = INTEGER;
    int64_t integer_ = 0;
    double real_ = 0.0;
    std::string text_;  // string text or class name
    std::vector<Member> members_;
    std::vector<lang::Ptr<PlatformObject>> elements_;
};

}  // namespace util
