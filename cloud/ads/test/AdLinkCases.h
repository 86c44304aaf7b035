// The links every ad road is tried with: a local file and a share are refused
// with a log line and never reach the opener; a registered application's
// scheme opens.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <io/test/TempDir.h>
#include <launcher/UrlLauncher.h>

namespace adstest {

// Register it with platform::UrlLauncher::addOpenableURL before the cases run.
constexpr const char* OPENABLE_APP = "otherapp://open";

struct AdLinkCase {
    const char* link;
    bool opens;
};

constexpr AdLinkCase AD_LINK_CASES[] = {
    {"file:///etc/passwd", false},
    {"smb://host/share", false},
    {"otherapp://open?level=3", true},
};

// What the opener and the log saw for one case after its road ran.
inline void expectOpenedOrRefused(const AdLinkCase& c, const platform::UrlLauncher::Recorder& launched,
                                  const iotest::LogCapture& log) {
    EXPECT_EQ(c.opens ? std::vector<std::string>{c.link} : std::vector<std::string>{}, launched.opened);
    EXPECT_EQ(!c.opens, log.has(lang::log::WARNING, "Refusing to open URL"));
}

}  // namespace adstest
