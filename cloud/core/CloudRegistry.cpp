#include <core/CloudRegistry.h>

#include <util/RegistryAccessor.h>

namespace qvs {

namespace {

constexpr const char* SECTION = "cloud";

}  // namespace

void CloudRegistry::setValue(const std::string& key, const std::string& value) {
    util::RegistryAccessor accessor;
    util::JSON& registry = accessor.getRegistry();
    util::JSON* section = registry.tryGet(SECTION);
    if (section && section->type() != util::JSON::Type::Object && !section->isNull())
        section->checkType(util::JSON::Type::Object);  // throws BadType before anything changes
    registry[SECTION][key] = value;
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
