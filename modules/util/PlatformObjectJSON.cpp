// Platform objects to JSON: the stand-in platform serialiser (through util::JSON)
// and the fallback writer.
#include <util/PlatformObjectJSON.h>

#include <util/JSON.h>
#include <util/JSONWriter.h>
#include <util/PlatformObject.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace util {

namespace {

// Shared by both recursive walks, which would not end on a graph that contains itself.
constexpr int MAX_DEPTH = 512;

// Atomic because the switch can be flipped on one thread while another is converting.
std::atomic<bool> serializerAvailable{true};

// Builds the JSON value; false for anything the platform serialiser refuses.
bool toJSON(const PlatformObject* o, JSON& out, int depth) {
    // The top object has depth 0, so depth 512 still converts and 513 fails. A failure here fails
    // the entire conversion, whereas writeFallback only leaves out the part that is too deep.
    if (!o || depth > MAX_DEPTH) return false;
    switch (o->kind()) {
        case PlatformObject::DICTIONARY: {
            JSON::Object members;
            members.reserve(o->members().size());
            for (const PlatformObject::Member& m : o->members()) {
                JSON value;
                // One refused value anywhere below refuses the whole graph; out is assigned only
                // once all members have converted.
                if (!toJSON(m.second.ptr(), value, depth + 1)) return false;
                members.emplace_back(m.first, std::move(value));
            }
            // Members arrive in insertion order; sorting by key bytes makes the text independent
            // of it. Keys set as "b", "a", "B" come out as "B", "a", "b". PlatformObject::set
            // keeps keys unique, so there are no ties to order.
            std::sort(members.begin(), members.end(),
                      [](const JSON::Member& a, const JSON::Member& b) { return a.first < b.first; });
            out = JSON(std::move(members));
            return true;
        }
        case PlatformObject::ARRAY: {
            JSON::Array elements;
            elements.reserve(o->elements().size());
            for (const lang::Ptr<PlatformObject>& e : o->elements()) {
                JSON value;
                if (!toJSON(e.ptr(), value, depth + 1)) return false;
                elements.push_back(std::move(value));
            }
            out = JSON(std::move(elements));
            return true;
        }
        case PlatformObject::STRING: out = JSON(o->stringValue()); return true;
        case PlatformObject::NUMBER:
            switch (o->numberType()) {
                // The comparison yields a bool, so the value becomes a JSON boolean and not the
                // number 1 or 0 that the fallback writes.
                case PlatformObject::BOOLEAN: out = JSON(o->integerValue() != 0); return true;
                case PlatformObject::INTEGER: out = JSON(o->integerValue()); return true;
                case PlatformObject::REAL:
                    // JSON has no notation for NaN or the infinities.
                    if (!std::isfinite(o->doubleValue())) return false;
                    out = JSON(o->doubleValue());
                    return true;
            }
            return false;
        case PlatformObject::NULL_OBJECT: out = JSON(); return true;
        case PlatformObject::OTHER: return false;
    }
    return false;
}

// Appends value as one JSON string, using a fresh compact writer each time so that no nesting
// state carries over. JSON::NotUTF8 passes through to toJSONStringFallback.
void appendString(std::string& text, const std::string& value) {
    JSONWriter writer(false);
    writer.visit(std::string(), value);
    text += writer.takeString();
}

// Removes at most one comma. For an empty container the text ends in its opening bracket, so
// nothing is removed and a comma before that bracket stays.
void dropTrailingComma(std::string& text) {
    if (!text.empty() && text.back() == ',') text.pop_back();
}

// Appends straight to the shared text in one pass, with keys in insertion order, unlike the sorted
// members of toJSON. A null object adds nothing.
void writeFallback(const PlatformObject* o, std::string& text, int depth) {
    if (!o || depth > MAX_DEPTH) return;
    switch (o->kind()) {
        case PlatformObject::DICTIONARY:
            text += '{';
            for (const PlatformObject::Member& m : o->members()) {
                appendString(text, m.first);
                text += ':';
                writeFallback(m.second.ptr(), text, depth + 1);
                // Written after every member without knowing whether another follows; the last one
                // is taken back after the loop. Members 1 and 2 give "1,2," and then "1,2".
                text += ',';
            }
            dropTrailingComma(text);
            text += '}';
            break;
        case PlatformObject::STRING: appendString(text, o->stringValue()); break;
        case PlatformObject::NUMBER: text += o->stringValue(); break;
        case PlatformObject::NULL_OBJECT: text += "null"; break;
        case PlatformObject::ARRAY:
            text += '[';
            for (const lang::Ptr<PlatformObject>& e : o->elements()) {
                writeFallback(e.ptr(), text, depth + 1);
                text += ',';
            }
            dropTrailingComma(text);
            text += ']';
            break;
        case PlatformObject::OTHER: break;
    }
}

}  // namespace

std::string toJSONString(const PlatformObject* object) {
    if (!detail::isJSONSerializationAvailable()) return toJSONStringFallback(object);
    // This restriction on the top level applies only with the serialiser; the fallback above also
    // takes a bare string, number or null.
    if (!object || (object->kind() != PlatformObject::DICTIONARY && object->kind() != PlatformObject::ARRAY)) {
        return std::string();
    }
    JSON value;
    if (!toJSON(object, value, 0)) return std::string();
    try {
        // Text that is not UTF-8 shows up as an exception while the tree is rendered, and the
        // result is then empty as for any other refusal.
        return value.toString(true);
    } catch (const JSON::NotUTF8&) {
        return std::string();  // the platform's strings are always Unicode: no data
    }
}

// The text is built locally, so whatever was written before a bad string is dropped with it. A
// null object gives "".
std::string toJSONStringFallback(const PlatformObject* object) {
    std::string text;
    try {
        writeFallback(object, text, 0);
    } catch (const JSON::NotUTF8&) {
        // Any text in place of the string would read back as another payload.
        return std::string();
    }
    return text;
}

namespace detail {

// Holds for the whole process until it is set again, so a caller that switches it off has to
// restore it.
void setJSONSerializationAvailable(bool available) { serializerAvailable = available; }

bool isJSONSerializationAvailable() { return serializerAvailable; }

}  // namespace detail

}  // namespace util
