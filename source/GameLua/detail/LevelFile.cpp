/*
 * Runs a level's chunk into a fresh table and hands that table back only if its own filename field
 * matches the expected name.
 */
#include <GameLua/detail/LevelFile.h>

#include <io/InputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace gamelua {
namespace detail {

lua::LuaTable readLevelFile(lua::LuaState* state, io::InputStream* stream, const std::string& fileName,
                            ChunkSource source) {
    lua::LuaTable level(state);
    runChunk(state, stream, stream->name(), &level, source);
    // The type is tested first, so get runs only on a value that passed isString.
    if (!level.isString("filename") || level.get<std::string>("filename") != fileName) {
        throw lang::Exception(lang::Format("filename check of level: {0} failed!", fileName));
    }
    return level;
}

}  // namespace detail
}  // namespace gamelua
