// The writer/reader fixed point the state-file targets assert: a value the writer
// accepts reads back to the same keys, strings, types and shape, and its text is
// written again byte for byte (compact and pretty). The one allowed refusal is
// util::JSON::NotUTF8, for a key or string that is not UTF-8; checkText must
// refuse exactly those values.
#pragma once

#include <util/JSON.h>

#include <cstdlib>
#include <string>

namespace fuzzjson {

// Equal but for the numbers' values (the writer keeps 16 digits), which the
// byte-for-byte second write covers.
inline bool sameShape(const util::JSON& a, const util::JSON& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case util::JSON::Type::Bool: return a.asBool() == b.asBool();
        case util::JSON::Type::String: return a.asString() == b.asString();
        case util::JSON::Type::Array: {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!sameShape(a.asArray()[i], b.asArray()[i])) return false;
            return true;
        }
        case util::JSON::Type::Object: {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i) {
                const util::JSON::Member &x = a.asObject()[i], &y = b.asObject()[i];
                if (x.first != y.first || !sameShape(x.second, y.second)) return false;
            }
            return true;
        }
        default: return true;
    }
}

// False when the value is refused; aborts when the fixed point does not hold.
inline bool checkFixedPoint(const util::JSON& value) {
    bool textRefused = false;
    try {
        value.checkText();
    } catch (const util::JSON::NotUTF8&) {
        textRefused = true;
    }
    for (bool pretty : {false, true}) {
        std::string written;
        try {
            written = value.toString(pretty);
        } catch (const util::JSON::NotUTF8&) {
            if (!textRefused) std::abort();
            continue;
        }
        if (textRefused) std::abort();
        const util::JSON again = util::JSON::parse(written);  // a ParseError escapes: a fault
        if (!sameShape(value, again)) std::abort();
        if (again.toString(pretty) != written) std::abort();
    }
    return !textRefused;
}

}  // namespace fuzzjson
