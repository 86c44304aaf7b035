// Runs the Lua files of the game core. Precompiled chunks (first byte 0x1B) are
// refused everywhere; chunks from the application-data folder, which anyone can
// write, also run under a size limit, an instruction budget and a memory cap.
#pragma once

#include <string>

namespace io {
class InputStream;
}
namespace lua {
class LuaState;
class LuaTable;
}  // namespace lua

namespace gamelua {
namespace detail {

enum class ChunkSource { BUNDLE, APP_DATA };

// The limits of APP_DATA chunks.
constexpr size_t MAX_APP_DATA_CHUNK = 4u << 20;           // bytes of text
constexpr int MAX_APP_DATA_INSTRUCTIONS = 2 * 1000 * 1000;  // a save of 10,000 fields needs ~50,000
constexpr size_t MAX_APP_DATA_MEMORY = 64u << 20;         // bytes the state may grow by

// Reads the stream whole and runs it as chunkName with env as its environment.
// Throws lua::LuaException for a refused, failing or limit-breaking chunk.
void runChunk(lua::LuaState* state, io::InputStream* stream, const std::string& chunkName, lua::LuaTable* env,
              ChunkSource source);

}  // namespace detail
}  // namespace gamelua
