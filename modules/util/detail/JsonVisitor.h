// The walk over a util::JSON value (util::JSON::accept): scalars arrive through
// visit, containers as begin/end pairs, each under its member key (empty for
// array elements and for the root).
#pragma once

#include <cstdint>
#include <string>

namespace util {
namespace detail {

class JsonVisitor {
public:
    virtual ~JsonVisitor() = default;

    virtual void visit(const std::string& key) = 0;  // Null
    virtual void visit(const std::string& key, bool value) = 0;
    // Both fields of the Number.
    virtual void visit(const std::string& key, int64_t intValue, double doubleValue) = 0;
    virtual void visit(const std::string& key, const std::string& value) = 0;
    virtual void beginObject(const std::string& key) = 0;
    virtual void endObject() = 0;
    virtual void beginArray(const std::string& key) = 0;
    virtual void endArray() = 0;
};

}  // namespace detail
}  // namespace util
