/*
 * Keeps one copy of the cloud settings for the whole process.
 */
#include <GameLua/services/CloudSettings.h>

#include <memory>

namespace services {

const char* const CloudSettings::DEFAULT_URL = "https://cloud.plumora.invalid";

namespace {

std::unique_ptr<CloudSettings>& given() {
    static std::unique_ptr<CloudSettings> settings;
    return settings;
}

}  // namespace

// Replaces the stored object, so a pointer taken earlier from cloudSettings() must be fetched
// again.
void setCloudSettings(const CloudSettings& settings) { given() = std::make_unique<CloudSettings>(settings); }

const CloudSettings* cloudSettings() { return given().get(); }

void clearCloudSettings() { given().reset(); }

}  // namespace services
