// Typed reads and writes of "tesslo" > "Apprater", one registry access each.
#include <apprater/AppRater.h>

#include <util/RegistryAccessor.h>

namespace apprater {
namespace {

// Maps typed getters and setters onto one JSON node of the registry. Each call builds its own
// accessor, reaches the node through it and lets it go on return, so two calls in a row are two
// separate accesses and not one atomic update. Getters check the JSON type before converting.
util::JSON& node(util::RegistryAccessor& accessor) { return accessor.getRegistry()["tesslo"]["Apprater"]; }

template <class F>
auto read(const std::string& key, F&& f) {
    util::RegistryAccessor accessor;
    // The pointer from tryGet is used only while the accessor lives; the auto return type makes
    // the result a copy, strings included.
    return f(node(accessor).tryGet(key));
}

void write(const std::string& key, util::JSON value) {
    util::RegistryAccessor accessor;
    node(accessor)[key] = std::move(value);
}

}  // namespace

int getInt(const std::string& key, int defaultValue) {
    return read(key, [&](const util::JSON* v) {
        // Any JSON number qualifies, so a stored 12.5 reads as 12 here.
        return v && v->type() == util::JSON::Type::Number ? static_cast<int>(v->asNumber().intValue) : defaultValue;
    });
}

double getDouble(const std::string& key, double defaultValue) {
    return read(key, [&](const util::JSON* v) {
        return v && v->type() == util::JSON::Type::Number ? v->asNumber().doubleValue : defaultValue;
    });
}

bool getBool(const std::string& key, bool defaultValue) {
    return read(key, [&](const util::JSON* v) {
        return v && v->type() == util::JSON::Type::Bool ? v->asBool() : defaultValue;
    });
}

std::string getString(const std::string& key, const std::string& defaultValue) {
    return read(key, [&](const util::JSON* v) {
        return v && v->type() == util::JSON::Type::String ? v->asString() : defaultValue;
    });
}

void setInt(const std::string& key, int value) { write(key, util::JSON(value)); }
void setDouble(const std::string& key, double value) { write(key, util::JSON(value)); }
void setBool(const std::string& key, bool value) { write(key, util::JSON(value)); }
void setString(const std::string& key, const std::string& value) { write(key, util::JSON(value)); }

}  // namespace apprater
