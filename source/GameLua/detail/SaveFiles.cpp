#include <GameLua/detail/SaveFiles.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptOutputStream.h>
#include <GameLua/EncryptedFiles.h>
#include <GameLua/detail/ChunkRunner.h>
#include <io/AppFolders.h>
#include <io/AtomicFileOutputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lua/LuaTable.h>

namespace gamelua {
namespace detail {

namespace {

const char* const TAG = "SaveFiles";
const char* const SOURCE = "source/GameLua/detail";

std::string appDataFile(const std::string& fileName) { return io::PathName(io::getAppDataPath(), fileName).path; }

// The save files that exist but could neither be read nor moved aside (absolute
// paths): saving them would destroy what they hold. Main thread only.
std::set<std::string>& keptFiles() {
    static std::set<std::string> files;
    return files;
}

bool mayExist(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Renames the unreadable save at path to the first free of "<path>.corrupt",
// "<path>.corrupt.1" ... ".9" (the last is replaced when all are taken). False
// when the rename failed; the file is then kept where it is.
bool moveAside(const std::string& path, const std::string& reason) {
    const std::string base = path + ".corrupt";
    std::string target = base;
    for (int n = 1; n <= 9 && mayExist(target); ++n) target = base + "." + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        lang::log::log(TAG, SOURCE, "loadSaveFile", __LINE__, lang::log::ERROR,
                       "Save file %s cannot be read (%s) nor moved aside (%s); it is kept and will not be overwritten",
                       path.c_str(), reason.c_str(), std::strerror(errno));
        return false;
    }
    lang::log::log(TAG, SOURCE, "loadSaveFile", __LINE__, lang::log::WARNING,
                   "Save file %s cannot be read (%s); moved to %s", path.c_str(), reason.c_str(), target.c_str());
    return true;
}

}  // namespace

void saveTable(const lua::LuaTable& table, const std::string& fileName, const std::vector<uint8_t>& key,
               bool encrypted, const std::string& plainPath) {
    if (encrypted) {
        const std::string path = appDataFile(fileName);
        if (keptFiles().count(path)) {
            throw io::IOException(lang::Format("The unreadable save file {0} is kept, not overwritten", path));
        }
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
    // The whole text first: a failing serialisation must not touch the file.
    io::ByteArrayOutputStream text;
    table.serialize(&text, 0, false);
    io::AtomicFileOutputStream out(plainPath);
    out.write(text.buffer().data(), text.buffer().size());
    if (!out.finish()) throw io::IOException(lang::Format("Saving {0} failed", plainPath));
}

lua::LuaTable loadSaveFile(lua::LuaState* state, const std::string& fileName, const std::vector<uint8_t>& key,
                           std::string& failure) {
    failure.clear();
    lua::LuaTable table(state);
    const std::string path = appDataFile(fileName);
    keptFiles().erase(path);
    try {
        lang::Ptr<DecryptInputStream> in(openEncryptedAppDataFile(fileName, key));
        runChunk(state, in.ptr(), in->name(), &table, ChunkSource::APP_DATA);
    } catch (const lang::Exception& e) {
        failure = e.what();
        // A file that is not there yet is a first start; one that is there holds
        // the player's data and is set aside before anything replaces it.
        if (mayExist(path) && !moveAside(path, failure)) keptFiles().insert(path);
    }
    return table;
}

}  // namespace detail
}  // namespace gamelua
