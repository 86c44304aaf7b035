/*
 * Keeps the ad settings in one process-wide object that the static methods read and write
 * directly. Nothing is stored on disk or locked, so values last until they are changed, reset or
 * the process ends.
 */
#include <adnetworks/FBAdSettings.h>

namespace platform {
namespace {

struct Settings {
    std::string hash = "5f2b1c0d9e8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c";
    std::vector<std::string> devices;
    int logLevel = 0;
    bool childDirected = false;
    std::string token;
};

Settings& settings() {
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static Settings* s = new Settings();
    return *s;
}

}  // namespace

std::string FBAdSettings::testDeviceHash() { return settings().hash; }
// Duplicates are kept: adding the same hash twice lists it twice.
void FBAdSettings::addTestDevice(const std::string& hash) { settings().devices.push_back(hash); }
const std::vector<std::string>& FBAdSettings::testDevices() { return settings().devices; }
void FBAdSettings::setLogLevel(int level) { settings().logLevel = level; }
int FBAdSettings::logLevel() { return settings().logLevel; }
void FBAdSettings::setIsChildDirected(bool childDirected) { settings().childDirected = childDirected; }
bool FBAdSettings::isChildDirected() { return settings().childDirected; }
std::string FBAdSettings::bidderToken() { return settings().token; }
void FBAdSettings::setTestDeviceHash(const std::string& hash) { settings().hash = hash; }
void FBAdSettings::setBidderToken(const std::string& token) { settings().token = token; }
// Overwrites the object in place, so a reference from testDevices() stays valid but then shows an
// empty list.
void FBAdSettings::resetForTesting() { settings() = Settings(); }

}  // namespace platform
