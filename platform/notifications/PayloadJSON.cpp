// JSON text to the platform-object tree of a remote-notification payload.
#include <notifications/PayloadJSON.h>

#include <lang/Exception.h>
#include <util/JSON.h>

namespace platform {
namespace {

using util::JSON;
using util::PlatformObject;

// The reader bounds nesting itself; the recursion here follows its tree.
lang::Ptr<PlatformObject> convert(const JSON& value) {
    switch (value.type()) {
        case JSON::Type::Null:
            return PlatformObject::null();
        case JSON::Type::Bool:
            return PlatformObject::boolean(value.asBool());
        case JSON::Type::Number: {
            const JSON::Number& n = value.asNumber();
            if (static_cast<double>(n.intValue) == n.doubleValue) return PlatformObject::integer(n.intValue);
            return PlatformObject::real(n.doubleValue);
        }
        case JSON::Type::String:
            return PlatformObject::string(value.asString());
        case JSON::Type::Array: {
            lang::Ptr<PlatformObject> array = PlatformObject::array();
            for (const JSON& element : value.asArray()) array->add(convert(element));
            return array;
        }
        case JSON::Type::Object: {
            lang::Ptr<PlatformObject> dictionary = PlatformObject::dictionary();
            for (const auto& member : value.asObject()) dictionary->set(member.first, convert(member.second));
            return dictionary;
        }
    }
    return PlatformObject::null();
}

}  // namespace

lang::Ptr<util::PlatformObject> payloadFromJSON(const std::string& text) {
    const JSON value = JSON::parse(text);
    if (value.type() != JSON::Type::Object)
        throw lang::Exception(lang::Format("Remote notification payload must be a JSON object"));
    return convert(value);
}

}  // namespace platform
