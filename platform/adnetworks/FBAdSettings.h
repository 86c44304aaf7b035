// Stand-in of the Facebook Audience Network's settings: this device's test
// hash and the registered test devices, the log level, the child-directed flag
// and the bidder token. Tests set the hash and the token (both have defaults).
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {

class FBAdSettings {
public:
    static std::string testDeviceHash();
    static void addTestDevice(const std::string& hash);
    static const std::vector<std::string>& testDevices();
    static void setLogLevel(int level);
    static int logLevel();
    static void setIsChildDirected(bool childDirected);
    static bool isChildDirected();
    // "" unless a test set one.
    static std::string bidderToken();

    // Tests.
    static void setTestDeviceHash(const std::string& hash);
    static void setBidderToken(const std::string& token);
    static void resetForTesting();
};

}  // namespace platform
