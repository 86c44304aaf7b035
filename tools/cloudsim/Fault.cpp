/*
 * Turns the JSON text of a fault script into Fault values: listFromText parses the text and passes
 * each object to fromJSON, which looks the kind's name up in a table and lays the given fields
 * over the struct's defaults.
 */
#include <cloudsim/Fault.h>

#include <lang/Exception.h>
#include <util/JSON.h>

namespace cloudsim {

Fault Fault::fromJSON(const util::JSON& json) {
    static const std::pair<const char*, Kind> KINDS[] = {
        {"delay", DELAY}, {"stall", STALL}, {"status", REPLY}, {"malformed", MALFORMED}, {"close_after", CLOSE_AFTER},
        {"reset", RESET}, {"expired_token", EXPIRED_TOKEN}, {"revoked_refresh", REVOKED_REFRESH}};
    Fault f;
    f.path = json.getString("path");
    const std::string kind = json.getString("kind");
    bool known = false;
    for (const auto& k : KINDS) {
        if (kind == k.first) {
            f.kind = k.second;
            known = true;
        }
    }
    if (!known) throw lang::Exception(lang::Format("Unknown fault kind {0}", kind));
    // Each field left out keeps its default: {"path": "/a", "kind": "status"} becomes a REPLY with
    // status 500, an empty body and count -1, so it applies to every request for "/a".
    if (json.has("count")) f.count = json.getInt("count");
    if (json.has("ms")) f.ms = json.getInt("ms");
    if (json.has("status")) f.status = json.getInt("status");
    if (json.has("body")) f.body = json.getString("body");
    if (json.has("bytes")) f.bytes = static_cast<size_t>(json.getInt64("bytes"));
    return f;
}

std::vector<Fault> Fault::listFromText(const std::string& text) {
    const util::JSON json = util::JSON::parse(text);
    std::vector<Fault> faults;
    if (const util::JSON::Array* list = json.tryGetArray("faults")) {
        for (const util::JSON& f : *list) faults.push_back(fromJSON(f));
    } else {
        faults.push_back(fromJSON(json));
    }
    return faults;
}

}  // namespace cloudsim
