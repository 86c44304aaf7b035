// Fuzz target for the GameKit stand-in's state file: any text is read as the
// file or refused with lang::Exception; a state that is read writes back a file
// that reads as the same state.
#include <gamekit/LocalPlayer.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool samePlayer(const platform::GameKitPlayer& a, const platform::GameKitPlayer& b) {
    return a.playerID == b.playerID && a.alias == b.alias && a.displayName == b.displayName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::LocalPlayer;
    platform::LocalPlayerState state;
    try {
        state = LocalPlayer::decode(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const lang::Exception&) {
        return 0;
    }
    const platform::LocalPlayerState again = LocalPlayer::decode(LocalPlayer::encode(state));
    if (again.authenticated != state.authenticated || !samePlayer(again.player, state.player) ||
        again.friends.size() != state.friends.size())
        std::abort();
    for (size_t i = 0; i < state.friends.size(); ++i)
        if (!samePlayer(again.friends[i], state.friends[i])) std::abort();
    return 0;
}
