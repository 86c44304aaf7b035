// Read access to the application's user defaults (platform::UserDefaults).
#pragma once

#include <string>

#include <lang/Object.h>

namespace pf {

class AppSettings : public lang::Object {
public:
    // Synchronises the user defaults.
    AppSettings();
    ~AppSettings() override;

    // Each synchronises first. Reads never fail.
    bool hasKey(const std::string& key);
    // false when absent.
    bool getBool(const std::string& key);
};

}  // namespace pf
