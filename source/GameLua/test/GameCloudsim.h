// The cloudsim the game's cloud tests log in at: the options they start it with.
#pragma once

#include <GameLua/detail/Keys.h>
#include <cloudsim/Server.h>

namespace gameluatest {

// The game's own client secret, and a stall limit of 10 s so that a test that
// stalls a request still ends.
inline cloudsim::Server::Options gameSimOptions() {
    cloudsim::Server::Options o;
    o.secret = gamelua::detail::cloudClientSecret();
    o.stallLimitSeconds = 10;
    return o;
}

}  // namespace gameluatest
