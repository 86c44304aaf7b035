// The advertising-identifier stand-in: a random upper-case hyphenated UUID made
// on first use and the user's advertising-tracking switch (on until changed),
// both kept in the file "advertisingIdentifier" of the application-data folder
// (written whole, atomically). Tests can make the device give no identifier.
// Any thread (one lock).
#pragma once

#include <string>

namespace platform {

class AdvertisingIdentifier {
public:
    static constexpr const char* FILE_NAME = "advertisingIdentifier";

    // The installation's advertising identifier; "" while the device gives none.
    static std::string get();
    static bool isTrackingEnabled();
    // Kept in the file; the identifier stays as it is.
    static void setTrackingEnabled(bool enabled);

    // Tests: false makes get() answer "" (nothing is made or stored).
    static void setAvailable(bool available);
    // Tests: forgets what is in memory; the next call reads the current folder.
    static void reset();
};

}  // namespace platform
