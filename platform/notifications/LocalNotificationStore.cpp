// The local-notification store's file format:
//   {"notifications": [{"id": "1", "fireDate": 1767225600.5, "timeZone": "UTC",
//     "alertBody": "...", "alertAction": "", "badge": 1, "sound": false,
//     "userInfo": {"eventName": "..."}}, ...], "version": 1}
#include <notifications/LocalNotificationCenter.h>

#include <cmath>
#include <set>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <util/JSON.h>

namespace platform {
namespace {

using util::JSON;

// Because it is noreturn, a check that calls it needs no else or return behind it: the code that
// follows can rely on the condition that was tested.
[[noreturn]] void bad(const std::string& reason) {
    throw lang::Exception(lang::Format("Bad local notification store: {0}", reason));
}

// Returns a reference, either into object or to fallback, so both must outlive the result; that is
// why the callers pass a static null value. An absent optional member gives the fallback, which
// the callers recognise with isNull. A member that is present but null counts as the wrong type,
// even where it is optional.
const JSON& member(const JSON& object, const char* key, JSON::Type type, bool required, const JSON& fallback) {
    const JSON* v = object.tryGet(key);
    if (!v) {
        if (required) bad(std::string("missing \"") + key + "\"");
        return fallback;
    }
    if (v->type() != type) bad(std::string("\"") + key + "\" has the wrong type");
    return *v;
}

LocalNotification readEntry(const JSON& entry) {
    if (entry.type() != JSON::Type::Object) bad("an entry is not an object");
    static const JSON none;
    LocalNotification n;
    n.id = member(entry, "id", JSON::Type::String, true, none).asString();
    // The scheduler's ids are decimal numbers; anything else is not ours.
    if (n.id.empty() || n.id.size() > 20 || n.id.find_first_not_of("0123456789") != std::string::npos)
        bad("bad \"id\"");
    n.fireDate = member(entry, "fireDate", JSON::Type::Number, true, none).asNumber().doubleValue;
    // Bounded well inside what the writer's 16 digits carry back unchanged in range
    // (about three million years either side of 1970).
    if (!(std::fabs(n.fireDate) <= 1e14)) bad("\"fireDate\" out of range");
    const JSON& zone = member(entry, "timeZone", JSON::Type::String, false, none);
    // An absent optional member leaves the field at the default that LocalNotification gives it;
    // the members below work the same way.
    if (!zone.isNull()) n.timeZone = zone.asString();
    const JSON& body = member(entry, "alertBody", JSON::Type::String, false, none);
    if (!body.isNull()) n.alertBody = body.asString();
    const JSON& action = member(entry, "alertAction", JSON::Type::String, false, none);
    if (!action.isNull()) n.alertAction = action.asString();
    const JSON& badge = member(entry, "badge", JSON::Type::Number, false, none);
    if (!badge.isNull()) {
        const double b = badge.asNumber().doubleValue;
        // The range is tested on the double before the value is narrowed to int: 1e300 is refused
        // here, while -3 passes. The negated form also refuses a NaN, for which both comparisons
        // are false.
        if (!(b >= -2147483648.0 && b <= 2147483647.0)) bad("\"badge\" out of range");
        n.badgeNumber = static_cast<int>(badge.asNumber().intValue);
    }
    const JSON& sound = member(entry, "sound", JSON::Type::Bool, false, none);
    if (!sound.isNull()) n.sound = sound.asBool();
    const JSON& info = member(entry, "userInfo", JSON::Type::Object, false, none);
    if (!info.isNull()) {
        for (const auto& m : info.asObject()) {
            if (m.second.type() != JSON::Type::String) bad("a \"userInfo\" value is not a string");
            n.userInfo[m.first] = m.second.asString();
        }
    }
    return n;
}

}  // namespace

// One bad entry throws and the result so far is lost, so a caller gets the whole list or an
// exception. The entries keep the order of the text. The version is not consulted:
// {"notifications": []} alone is a valid, empty store.
std::vector<LocalNotification> LocalNotificationCenter::parse(const std::string& text) {
    std::vector<LocalNotification> result;
    if (text.empty()) return result;
    // Must live until the loop ends, since list and the entries are references into it.
    const JSON root = JSON::parse(text);
    if (root.type() != JSON::Type::Object) bad("not an object");
    static const JSON none;
    const JSON& list = member(root, "notifications", JSON::Type::Array, true, none);
    std::set<std::string> ids;
    for (const JSON& entry : list.asArray()) {
        LocalNotification n = readEntry(entry);
        // The set holds its own copy of the id, so n can be moved into the result afterwards.
        if (!ids.insert(n.id).second) bad("duplicate id \"" + n.id + "\"");
        result.push_back(std::move(n));
    }
    return result;
}

// Writes the notifications in the order given, with each field present even at its default value.
// The ids are not checked here, but parse refuses an empty one, so the caller must have assigned
// them.
std::string LocalNotificationCenter::serialize(const std::vector<LocalNotification>& notifications) {
    JSON list(JSON::Type::Array);
    for (const LocalNotification& n : notifications) {
        JSON entry(JSON::Type::Object);
        entry["id"] = JSON(n.id);
        entry["fireDate"] = JSON(n.fireDate);
        entry["timeZone"] = JSON(n.timeZone);
        entry["alertBody"] = JSON(n.alertBody);
        entry["alertAction"] = JSON(n.alertAction);
        entry["badge"] = JSON(n.badgeNumber);
        entry["sound"] = JSON(n.sound);
        entry["userInfo"] = JSON(n.userInfo);
        list.asArray().push_back(std::move(entry));
    }
    JSON root(JSON::Type::Object);
    root["notifications"] = std::move(list);
    root["version"] = JSON(1);
    return root.toString(true);
}

}  // namespace platform
