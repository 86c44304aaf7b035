// JSON text to the platform-object tree of a remote-notification payload.
#include <notifications/PayloadJSON.h>

#include <cmath>

#include <lang/Exception.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace platform {
namespace {

using util::JSON;
using util::PlatformObject;

constexpr const char* TAG = "RemoteNotification";

// A number beyond double range (1e400) reads as an infinity, which no payload
// text can carry: the serialiser would refuse the whole payload for it.
bool isNonFinite(const JSON& value) {
    return value.type() == JSON::Type::Number && !std::isfinite(value.asNumber().doubleValue);
}

void logDropped(const std::string& where) {
    lang::log::log(TAG, __FILE__, "payloadFromJSON", __LINE__, lang::log::WARNING,
                   "Remote notification payload: number out of range dropped at %s", where.c_str());
}

// The reader bounds nesting itself; the recursion here follows its tree. path
// names the value in log lines ("p", "list[2]").
lang::Ptr<PlatformObject> convert(const JSON& value, const std::string& path) {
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
            const JSON::Array& elements = value.asArray();
            for (size_t i = 0; i < elements.size(); ++i) {
                const std::string at = path + "[" + std::to_string(i) + "]";
                if (isNonFinite(elements[i])) logDropped(at);
                else array->add(convert(elements[i], at));
            }
            return array;
        }
        case JSON::Type::Object: {
            lang::Ptr<PlatformObject> dictionary = PlatformObject::dictionary();
            for (const auto& member : value.asObject()) {
                const std::string at = path.empty() ? member.first : path + "." + member.first;
                if (isNonFinite(member.second)) logDropped(at);
                else dictionary->set(member.first, convert(member.second, at));
            }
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
    // Text the relay could not write again is refused here, before it reaches the game.
    value.checkText();
    return convert(value, std::string());
}

}  // namespace platform
