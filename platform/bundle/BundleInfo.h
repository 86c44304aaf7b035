// The bundle's info dictionary: a JSON object in the file "Info.json" at the root
// of the bundle folder (io::getBundlePath()), e.g.
//   {"CFBundleShortVersionString": "1.2.0", "CFBundleIdentifier": "org.plumora.demo"}
// A missing file is an empty dictionary; a damaged one is logged and read as empty.
#pragma once

#include <string>

#include <util/JSON.h>

namespace platform {

class BundleInfo {
public:
    static constexpr const char* FILE_NAME = "Info.json";
    static constexpr const char* KEY_VERSION = "CFBundleShortVersionString";
    static constexpr const char* KEY_BUILD = "CFBundleVersion";
    static constexpr const char* KEY_IDENTIFIER = "CFBundleIdentifier";

    BundleInfo() = default;
    // The dictionary of a JSON text; throws util::JSON::JSONException for text that
    // is not one object.
    static BundleInfo parse(const std::string& text);
    // Reads the main bundle's file now (no caching: the bundle path may change).
    static BundleInfo loadMain();

    // The string value of key; "" when missing or not a string.
    std::string stringValue(const std::string& key) const;
    bool has(const std::string& key) const;

    std::string version() const { return stringValue(KEY_VERSION); }
    std::string build() const { return stringValue(KEY_BUILD); }
    std::string identifier() const { return stringValue(KEY_IDENTIFIER); }

private:
    util::JSON values_;
};

}  // namespace platform
