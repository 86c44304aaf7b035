// The preamble the cloud benchmarks share: the app data in a new temporary
// folder, cloudsim in this process, and a device of app "app" 1.0 logged in on it.
// The build links the modules a benchmark's own .cpp includes, so a benchmark
// using this still includes <cloudsim/Server.h> and its identity header itself.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <cloudsim/Server.h>
#include <core/IdentitySessionParameters.h>
#include <identity/WexelDeviceIdentity.h>
#include <io/AppFolders.h>

namespace cloudbench {

// The client secret cloudsim checks the benchmarks' signatures with.
constexpr const char* SECRET = "BenchSecret00000000000000000000x";

// Points the app-data folder at a new folder made from `pattern` (a path ending
// in XXXXXX) and returns that folder; a benchmark without one cannot run.
inline std::string useTemporaryAppData(std::string pattern) {
    if (!mkdtemp(&pattern[0])) {
        std::perror(pattern.c_str());
        std::abort();
    }
    io::setAppDataPath(pattern + "/");
    return pattern;
}

// cloudsim's options with the benchmarks' secret.
inline cloudsim::Server::Options serverOptions() {
    cloudsim::Server::Options o;
    o.secret = SECRET;
    return o;
}

// The app-data folder and cloudsim, made in that order and released in the
// reverse one.
struct CloudSim {
    explicit CloudSim(const std::string& folderPattern, const cloudsim::Server::Options& options = serverOptions())
        : folder(useTemporaryAppData(folderPattern)), server(std::make_unique<cloudsim::Server>(options)) {}
    std::string folder;
    std::unique_ptr<cloudsim::Server> server;
};

// A device identity of app "app" 1.0 on the server at `url`, logged in before it
// returns; a failed login throws as WexelDeviceIdentity::login does.
inline std::shared_ptr<qvs::WexelDeviceIdentity> loggedInDevice(const std::string& url,
                                                               const std::string& locale = "en") {
    auto identity = std::make_shared<qvs::WexelDeviceIdentity>(url, "app", "1.0", SECRET, locale, "", "", "");
    identity->login();
    return identity;
}

// The session parameters of app "app" 1.0 on the server at `url`, for a qvs::Identity.
inline qvs::IdentitySessionParameters sessionParameters(const std::string& url) {
    qvs::IdentitySessionParameters p;
    p.serverUrl = url;
    p.appId = "app";
    p.version = "1.0";
    p.clientSecret = SECRET;
    return p;
}

}  // namespace cloudbench
