// The local cloudsim that tests of the fetching web-view stand-in (and of the
// views built on it) load their pages from.
#pragma once

#include <cloudsim/Server.h>

namespace webviewtest {

// A stalled page is held for 3 s at most (then answered 503), so that a test
// whose load timed out or was cancelled does not keep the server from stopping.
inline cloudsim::Server::Options fetchServerOptions() {
    cloudsim::Server::Options o;
    o.stallLimitSeconds = 3;
    return o;
}

}  // namespace webviewtest
