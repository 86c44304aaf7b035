// Device information: texts, the device profile's version and scale, the model.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <device/DeviceProfile.h>
#include <pf/DeviceInfo.h>

namespace {

// Checks the device information texts against the running machine and against a table of
// swapped-in device profiles. The current profile is process-wide, so it is saved first and put
// back at the end. One DeviceInfo serves every row, so it has to follow the profile set after it
// was built.
TEST(DeviceInfo, DescribesTheCurrentDevice) {
    const platform::DeviceProfile saved = platform::currentDevice();
    pf::DeviceInfo info;
    EXPECT_EQ("iOS", info.getOSName());
    EXPECT_EQ("Apple", info.getManufacturer());
    utsname u;
    ASSERT_EQ(0, uname(&u));
    EXPECT_EQ(u.machine, info.getDeviceModel());

    // The dpi is 160 times the scale with the fraction dropped: 2.61 gives 417.6 and the row
    // expects 417, where rounding would give 418.
    const struct {
        float scale;
        int dpi;
    } table[] = {{1.0f, 160}, {2.0f, 320}, {3.0f, 480}, {1.5f, 240}, {2.61f, 417}};
    for (const auto& row : table) {
        platform::DeviceProfile p = platform::DeviceProfile::phone();
        p.scale = row.scale;
        p.systemVersion = "11.2";
        platform::setCurrentDevice(p);
        EXPECT_EQ(row.dpi, info.getScreenDPI()) << row.scale;
        EXPECT_EQ("11.2", info.getOSVersion());
    }
    platform::setCurrentDevice(saved);
}

}  // namespace
