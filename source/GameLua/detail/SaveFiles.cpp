#include <GameLua/detail/SaveFiles.h>

#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptOutputStream.h>
#include <GameLua/EncryptedFiles.h>
#include <GameLua/detail/ChunkRunner.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>
#include <lua/LuaTable.h>

namespace gamelua {
namespace detail {

void saveTable(const lua::LuaTable& table, const std::string& fileName, const std::vector<uint8_t>& key,
               bool encrypted, const std::string& plainPath) {
    if (encrypted) {
        // Opened first, so that an unwritable folder is reported even without a table.
        lang::Ptr<EncryptOutputStream> out(createEncryptedAppDataFile(fileName, key));
        if (table.isEmpty()) {
            out->discard();
            return;
        }
        try {
            table.serialize(out.ptr(), 0, false);
        } catch (...) {
            out->discard();
            throw;
        }
        out->commit();
        return;
    }
    if (table.isEmpty()) return;
    // The whole text first: a failing serialisation must not truncate the file.
    io::ByteArrayOutputStream text;
    table.serialize(&text, 0, false);
    io::FileOutputStream out(plainPath);
    out.write(text.buffer().data(), text.buffer().size());
}

lua::LuaTable loadSaveFile(lua::LuaState* state, const std::string& fileName, const std::vector<uint8_t>& key,
                           std::string& failure) {
    failure.clear();
    lua::LuaTable table(state);
    try {
        lang::Ptr<DecryptInputStream> in(openEncryptedAppDataFile(fileName, key));
        runChunk(state, in.ptr(), in->name(), &table, ChunkSource::APP_DATA);
    } catch (const lang::Exception& e) {
        failure = e.what();
    }
    return table;
}

}  // namespace detail
}  // namespace gamelua
