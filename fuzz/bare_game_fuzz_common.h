// A game object with nothing around it, for the fuzz targets that run Lua on
// GameLua: a null OS, a bare app, the recording context (no GL), resources and a
// Lua state, with the app-data folder in a temporary folder of the process; and
// the reader that turns the input into the choices of the programs they build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <game/Resources.h>
#include <game/test/RecordingContext.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

namespace gamefuzz {

// Reads the input as a stream of choices; past its end every choice is 0.
class Choices {
public:
    Choices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0u; }
    // A Lua number: odd[b] for a byte b below N, else a small whole number.
    template <size_t N>
    std::string number(const char* const (&odd)[N]) {
        const unsigned b = next();
        if (b < N) return odd[b];
        return std::to_string(static_cast<int>(b) - 160);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Points the app-data folder at a new folder made from `pattern` (a path ending
// in XXXXXX); false when none could be made. Meant to run once per process.
inline bool useTemporaryAppData(std::string pattern) {
    const char* dir = mkdtemp(&pattern[0]);
    if (!dir) return false;
    io::setAppDataPath(std::string(dir) + "/");
    return true;
}

// One input's game. The members are built in declaration order and released in
// the reverse one, so the game goes before the state and resources it uses.
class BareGame {
public:
    BareGame() = default;
    BareGame(const BareGame&) = delete;
    BareGame& operator=(const BareGame&) = delete;

    // Makes the Lua state and the game object, with blockTable visible to Lua.
    // Sprite sheets the game should find go into `resources` before this.
    GameLua& start() {
        state = new lua::LuaState();
        game = new GameLua(&app, GameLuaSetup(), &resources, state.ptr(), context.ptr());
        game->set("blockTable", game->blockTable);
        return *game;
    }

    // Runs a chunk on the game; an engine exception (a Lua error among them) is
    // an expected outcome of odd input and is swallowed.
    void run(const std::string& code) {
        if (code.empty()) return;
        io::ByteArrayInputStream in(code.data(), code.size());
        try {
            state->execute(&in, "=fuzz", game.ptr());
        } catch (const lang::Exception&) {
        }
    }

    gametest::NullOS os{"/nonexistent/"};
    gametest::BareGameApp app{&os};
    lang::Ptr<gametest::RecordingContext> context{new gametest::RecordingContext()};
    game::Resources resources{context.ptr()};
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<GameLua> game;
};

}  // namespace gamefuzz
