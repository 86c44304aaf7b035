#include <core/CloudRegistry.h>

#include <lang/Log.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

namespace qvs {

namespace {

constexpr const char* SECTION = "cloud";

}  // namespace

bool CloudRegistry::setValue(const std::string& key, const std::string& value) {
    // Values come from servers (tokens, answers kept as text): what the file
    // cannot hold stays out, so that the registry can still be saved.
    for (const std::string* text : {&key, &value}) {
        try {
            util::JSON(*text).checkText();
        } catch (const util::JSON::NotUTF8& e) {
            lang::log::log("CloudRegistry", __FILE__, "setValue", __LINE__, lang::log::WARNING,
                           "Registry value not stored: %s", e.what());
            return false;
        }
    }
    util::RegistryAccessor accessor;
    util::JSON& registry = accessor.getRegistry();
    util::JSON* section = registry.tryGet(SECTION);
    if (section && section->type() != util::JSON::Type::Object && !section->isNull())
        section->checkType(util::JSON::Type::Object);  // throws BadType before anything changes
    registry[SECTION][key] = value;
    return true;
}

std::string CloudRegistry::getValue(const std::string& key) {
    util::RegistryAccessor accessor;
    const util::JSON& registry = accessor.getRegistry();
    const util::JSON* section = registry.tryGet(SECTION);
    if (!section) return "";
    const std::string* value = section->tryGetString(key);
    return value ? *value : "";
}

void CloudRegistry::remove(const std::string& key) {
    util::RegistryAccessor accessor;
    util::JSON* section = accessor.getRegistry().tryGet(SECTION);
    if (section && section->tryGetString(key)) section->remove(key);
}

}  // namespace qvs
