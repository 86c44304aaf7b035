// Opening URLs and testing other applications' schemes.
#include <pf/Launcher.h>

#include <launcher/UrlLauncher.h>

namespace pf {

// Passes URL opening and scheme checks to the platform's launcher, and creates the e-mail composer
// it holds.
Launcher::Launcher() : emailer_(new EmailerSender()) {}

Launcher::~Launcher() = default;

bool Launcher::openURL(const std::string& url) { return platform::UrlLauncher::openURL(url); }

bool Launcher::canOpenApplication(const std::string& scheme, const std::string& suffix) {
    std::string url = scheme;
    if (!suffix.empty()) url += "-" + suffix;
    url += "://open";
    return platform::UrlLauncher::canOpenURL(url);
}

}  // namespace pf
