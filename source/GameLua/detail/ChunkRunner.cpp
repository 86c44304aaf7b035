#include <GameLua/detail/ChunkRunner.h>

#include <lauxlib.h>
#include <lua.h>

#include <io/ByteArrayInputStream.h>
#include <io/InputStream.h>
#include <io/readAllBytes.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace gamelua {
namespace detail {

namespace {

constexpr int STEPS_PER_HOOK = 1000;

// The budget of the limited chunk that runs now (main thread, one at a time:
// a limited chunk never starts another).
struct Budget {
    long hooksLeft = 0;
    size_t memoryLimit = 0;
};
Budget budget;

void limitHook(lua_State* L, lua_Debug*) {
    const size_t used = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u;
    if (--budget.hooksLeft < 0 || used > budget.memoryLimit) {
        // Every further instruction fails, so no protected call inside the chunk
        // outlives the limit.
        lua_sethook(L, limitHook, LUA_MASKCOUNT, 1);
        luaL_error(L, "limit reached");
    }
}

// Installs the hook for one run and removes it again, also on throw.
class HookScope {
public:
    explicit HookScope(lua_State* L) : L_(L) {
        budget.hooksLeft = MAX_APP_DATA_INSTRUCTIONS / STEPS_PER_HOOK;
        budget.memoryLimit = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u + MAX_APP_DATA_MEMORY;
        lua_sethook(L, limitHook, LUA_MASKCOUNT, STEPS_PER_HOOK);
    }
    ~HookScope() { lua_sethook(L_, nullptr, 0, 0); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    lua_State* L_;
};

}  // namespace

void runChunk(lua::LuaState* state, io::InputStream* stream, const std::string& chunkName, lua::LuaTable* env,
              ChunkSource source) {
    const std::string name = stream->name();
    if (source == ChunkSource::APP_DATA && stream->available() > MAX_APP_DATA_CHUNK) {
        throw lua::LuaException(lang::Format("Lua file {0} is too large", name));
    }
    // Memory streams (decrypted files, archive entries) are checked in place;
    // others are read into memory first.
    io::ByteArrayInputStream copy;
    auto* bytes = dynamic_cast<io::ByteArrayInputStream*>(stream);
    if (!bytes) {
        std::vector<uint8_t> text = io::readAllBytes(stream);
        copy.setData(text.data(), text.size());
        copy.setName(name);
        bytes = &copy;
    }
    const size_t at = bytes->tell();
    if (at < bytes->size() && bytes->data()[at] == LUA_SIGNATURE[0]) {
        throw lua::LuaException(lang::Format("Precompiled Lua file {0} refused", name));
    }
    if (source == ChunkSource::APP_DATA) {
        HookScope hook(state->getLuaState());
        state->execute(bytes, chunkName, env);
    } else {
        state->execute(bytes, chunkName, env);
    }
}

}  // namespace detail
}  // namespace gamelua
