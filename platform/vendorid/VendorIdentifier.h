// The identifier-for-vendor stand-in: a random upper-case hyphenated UUID made on
// first use and kept in the file "identifierForVendor" of the application-data
// folder, so it lasts for the installation. Tests can delete it (a new one is
// made next time) or make the device give none. Any thread (one lock).
#pragma once

#include <string>

namespace platform {

class VendorIdentifier {
public:
    static constexpr const char* FILE_NAME = "identifierForVendor";

    // The installation's identifier; "" while the device gives none.
    static std::string get();

    // Tests and reinstallation: forgets and deletes the stored identifier.
    static void remove();
    // Tests: false makes get() answer "" (nothing is made or stored).
    static void setAvailable(bool available);
    // Tests: forgets what is in memory; the next get() reads the current folder.
    static void reset();
};

}  // namespace platform
