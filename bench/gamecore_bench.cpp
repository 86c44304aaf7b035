// The game core beside plain code doing the same work, in one run:
// - typed natives of 12 and 1 arguments (the strict binding of the game object)
//   beside hand-written lua_CFunctions with the same checks;
// - a 200 KB packed game logic opened and run (file, AES-256-CBC, zip entry 0,
//   chunk) beside OpenSSL EVP + minizip from memory + luaL_loadbuffer;
// - an empty game-object frame (update and draw of empty scripts, physics on)
//   beside the two bare Lua calls it makes.
// - loadDATFileToTable of a 4,096-sprite sheet file beside a DataInputStream walk
//   filling the same table through the raw Lua API;
// - the dynamic sprite-sheet handler loading and releasing 50 requirements beside
//   the same queue, load and release calls made on the resource object directly.
#include "BenchReport.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <openssl/evp.h>

#include <BundleWriter.h>
#include <FixtureWriter.h>
#include <GameLua/EncryptedFiles.h>
#include <GameLua/DynamicHandler.h>
#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <GameLua/detail/ChunkRunner.h>
#include <RecordingContext.h>
#include <game/Resources.h>
#include <io/AppFolders.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <io/InputStream.h>
#include <lua/LuaObject.h>
#include <lua/LuaState.h>

namespace {

// --- typed natives

float sink = 0;

// Registers two methods that scripts reach as fields of the object. The template deduces the
// argument types from the member pointers, so changing a signature here also changes what a script
// must pass, and plainBox or plainOne has to follow to keep the pair comparable.
class Natives : public lua::LuaObject {
public:
    explicit Natives(lua::LuaState* state) : LuaObject(state) {
        setMethod("box", this, &Natives::box);
        setMethod("one", this, &Natives::one);
    }
    void box(std::string name, std::string material, float x, float y, float w, float h, float angle, float density,
             float friction, bool isStatic, bool bullet, float restitution) {
        // The sum uses all twelve arguments, so none is converted for nothing. With the benchmark
        // script at i = 1 the numbers give 36, the flags 1 and the string lengths 5 + 4, so one
        // call adds 46.
        sink += x + y + w + h + angle + density + friction + restitution + (isStatic ? 1 : 0) + (bullet ? 1 : 0) +
                static_cast<float>(name.size() + material.size());
    }
    void one(float x) { sink += x; }
};

// Compares the exact type, so a numeric string does not pass as a number, as it would with
// lua_isnumber; a missing argument has type LUA_TNONE and fails too. luaL_error does not return,
// so the final return only satisfies the compiler and callers can ignore the result.
bool checked(lua_State* L, int index, int type) {
    if (lua_type(L, index) == type) return true;
    luaL_error(L, "Excepted type at stack position %d", index);
    return false;
}

int plainBox(lua_State* L) {
    // The check has to come before lua_tostring: that call returns null for a value that is
    // neither string nor number, and it would turn a number on the stack into a string in place.
    checked(L, 1, LUA_TSTRING);
    std::string name = lua_tostring(L, 1);
    checked(L, 2, LUA_TSTRING);
    std::string material = lua_tostring(L, 2);
    float v[7];
    // The seven floats from x to friction sit at stack positions 3 to 9. The two booleans follow
    // at 10 and 11, which is why restitution is read on its own at 12.
    for (int i = 0; i < 7; ++i) {
        checked(L, 3 + i, LUA_TNUMBER);
        v[i] = static_cast<float>(lua_tonumber(L, 3 + i));
    }
    checked(L, 10, LUA_TBOOLEAN);
    const bool isStatic = lua_toboolean(L, 10) != 0;
    checked(L, 11, LUA_TBOOLEAN);
    const bool bullet = lua_toboolean(L, 11) != 0;
    checked(L, 12, LUA_TNUMBER);
    const float restitution = static_cast<float>(lua_tonumber(L, 12));
    float total = restitution + (isStatic ? 1 : 0) + (bullet ? 1 : 0) + static_cast<float>(name.size() + material.size());
    for (float f : v) total += f;
    sink += total;
    return 0;
}

int plainOne(lua_State* L) {
    checked(L, 1, LUA_TNUMBER);
    sink += static_cast<float>(lua_tonumber(L, 1));
    return 0;
}

// With a null environment the chunk defines its functions as globals; the callers rely on that
// when they fetch them through LUA_GLOBALSINDEX.
void runLua(lua::LuaState& state, const std::string& code) {
    io::ByteArrayInputStream in(code.data(), code.size());
    state.execute(&in, "=bench", nullptr);
}

// All four cases share this setup and differ only in the Lua function they name. The state is
// declared before the natives object, so the object is destroyed first.
void nativeLoop(benchmark::State& bs, const char* function) {
    lua::LuaState state;
    Natives natives(&state);
    state.getGlobals()->set("natives", &natives);
    lua_State* L = state.getLuaState();
    lua_pushcfunction(L, plainBox);
    lua_setfield(L, LUA_GLOBALSINDEX, "plainBox");
    lua_pushcfunction(L, plainOne);
    lua_setfield(L, LUA_GLOBALSINDEX, "plainOne");
    // Each function copies the native into a local before its loop, so the 1,000 passes measure
    // the call and not a table or global lookup. The argument lists of the ours and peer versions
    // must stay the same.
    runLua(state,
           "function oursBox() local f = natives.box for i = 1, 1000 do"
           "  f('crate', 'wood', i, 2, 3, 4, 5, 6, 7, false, true, 8) end end\n"
           "function peerBox() local f = plainBox for i = 1, 1000 do"
           "  f('crate', 'wood', i, 2, 3, 4, 5, 6, 7, false, true, 8) end end\n"
           "function oursOne() local f = natives.one for i = 1, 1000 do f(i) end end\n"
           "function peerOne() local f = plainOne for i = 1, 1000 do f(i) end end\n");
    for (auto _ : bs) {
        // Pushes the function, which the call then pops; with no arguments and no results the
        // stack is level again after each iteration.
        lua_getfield(L, LUA_GLOBALSINDEX, function);
        state.call(0, 0);
    }
    // One iteration makes 1,000 native calls, so the reported rate is per native call, not per Lua
    // loop.
    bs.SetItemsProcessed(bs.iterations() * 1000);
}

void Native12Args_ours(benchmark::State& bs) { nativeLoop(bs, "oursBox"); }
void Native12Args_peer(benchmark::State& bs) { nativeLoop(bs, "peerBox"); }
void Native1Arg_ours(benchmark::State& bs) { nativeLoop(bs, "oursOne"); }
void Native1Arg_peer(benchmark::State& bs) { nativeLoop(bs, "peerOne"); }
BENCHMARK(Native12Args_ours)->Name("Native12Args/ours");
BENCHMARK(Native12Args_peer)->Name("Native12Args/peer");
BENCHMARK(Native1Arg_ours)->Name("Native1Arg/ours");
BENCHMARK(Native1Arg_peer)->Name("Native1Arg/peer");

// --- the packed game logic

struct PackedLogic {
    PackedLogic() {
        // A writable array and not a string literal, because mkdtemp replaces the X characters in
        // place.
        char pattern[] = "/tmp/gamecore-bench-XXXXXX";
        folder = mkdtemp(pattern);
        // The bundle path is process-wide and set here only once. BundleGame points it at another
        // folder, so the packed cases must run before the cases that build one.
        io::setBundlePath(folder + "/");
        // About 200 KB of functions and tables, as a game logic has.
        std::string text;
        // The size is tested before each append, so the text ends with a whole function and
        // slightly passes 204,800 bytes. The index keeps every function name distinct.
        for (int i = 0; text.size() < 200 * 1024; ++i) {
            text += "function handler" + std::to_string(i) + "(a, b)\n  local t = { x = a, y = b, n = " +
                    std::to_string(i) + " }\n  if a > b then return t.x * 2 else return t.y + t.n end\nend\n";
        }
        key = bundlepack::bundleKey();
        bundle = bundlepack::packBundle({{"gamelogic.lua", text}}, key);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // anything can read the file.
        std::ofstream(folder + "/gamelogic.lua", std::ios::binary)
            .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
    }
    ~PackedLogic() {
        // The file goes first, because std::remove deletes a directory only when it is empty.
        std::remove((folder + "/gamelogic.lua").c_str());
        std::remove(folder.c_str());
    }
    std::string folder;
    std::vector<uint8_t> key, bundle;
};

// Built on first use and kept until the program exits, so both cases read the same file with the
// same key, and the repeated calls the benchmark library makes do not pack it again.
PackedLogic& packed() {
    static PackedLogic logic;
    return logic;
}

// The state and environment table are made once, outside the timed loop; opening, decrypting,
// unpacking, compiling and running the chunk happen in every iteration.
void PackedGameLogic_ours(benchmark::State& bs) {
    PackedLogic& p = packed();
    lua::LuaState state;
    lua::LuaTable env(&state);
    for (auto _ : bs) {
        lang::Ptr<io::InputStream> in(openEncryptedBundleFile("gamelogic.lua", p.key));
        gamelua::detail::runChunk(&state, in.ptr(), in->name(), &env, gamelua::detail::ChunkSource::BUNDLE);
    }
}
BENCHMARK(PackedGameLogic_ours)->Name("PackedGameLogic/ours")->Unit(benchmark::kMillisecond);

// minizip over a memory buffer.
struct Memory {
    // Borrowed, not owned: the vector must stay alive and unchanged until the archive is closed.
    const std::vector<uint8_t>* bytes;
    long position;
};
// Hands back the opaque pointer given in the function table, which is the Memory object. minizip
// then passes it as the stream argument to the other callbacks; the file name is ignored.
voidpf memOpen(voidpf opaque, const char*, int) { return opaque; }
// Returns fewer bytes than asked at the end of the buffer. With 100 bytes, position 90 and a
// request for 20, it copies 10 and moves to 100; the next read returns 0.
uLong memRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<Memory*>(stream);
    const long left = static_cast<long>(m->bytes->size()) - m->position;
    const uLong n = left < static_cast<long>(size) ? static_cast<uLong>(left > 0 ? left : 0) : size;
    std::memcpy(buf, m->bytes->data() + m->position, n);
    m->position += static_cast<long>(n);
    return n;
}
// Present only to fill the function table; the archive is opened for reading, and 0 means nothing
// was written.
uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }
long memTell(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->position; }
// Seeking to the end with offset 0 sets the position to the buffer size, which memTell then
// reports; minizip finds the length of the archive this way. A result of 0 means success.
long memSeek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* m = static_cast<Memory*>(stream);
    const long base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                      : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->position
                                                         : static_cast<long>(m->bytes->size());
    m->position = base + static_cast<long>(offset);
    return 0;
}
// Nothing to release, since the buffer and the Memory object belong to the caller.
int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

void PackedGameLogic_peer(benchmark::State& bs) {
    PackedLogic& p = packed();
    lua_State* L = luaL_newstate();
    const std::string path = p.folder + "/gamelogic.lua";
    for (auto _ : bs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> cipher((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // One spare AES block, because EVP may write up to a block more than its input length in a
        // decrypt update.
        std::vector<uint8_t> zip(cipher.size() + 16);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        const uint8_t iv[16] = {};
        int n = 0, tail = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, p.key.data(), iv);
        EVP_DecryptUpdate(ctx, zip.data(), &n, cipher.data(), static_cast<int>(cipher.size()));
        // The update holds back the last block until this call strips its padding. For 48 bytes of
        // cipher text with 5 of padding, the update writes 32 and this call 11, so the archive is
        // 43 bytes long.
        EVP_DecryptFinal_ex(ctx, zip.data() + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        zip.resize(static_cast<size_t>(n + tail));

        Memory memory{&zip, 0};
        // The entries are positional and the last one is the opaque pointer that memOpen receives.
        // The Memory object and the archive bytes must outlive unzClose.
        zlib_filefunc_def functions{memOpen, memRead, memWrite, memTell, memSeek, memClose, memError, &memory};
        unzFile archive = unzOpen2("memory", &functions);
        unzGoToFirstFile(archive);
        unz_file_info info;
        unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        // Sized from the entry's header, so a single read can take the whole text.
        std::vector<char> text(info.uncompressed_size);
        unzOpenCurrentFile(archive);
        unzReadCurrentFile(archive, text.data(), static_cast<unsigned>(text.size()));
        unzCloseCurrentFile(archive);
        unzClose(archive);

        // Leaves the compiled chunk on the stack; lua_setfenv pops the new table and makes it the
        // chunk's environment, and the call pops the chunk. Each iteration thus defines its
        // functions in a fresh table and leaves the stack level.
        luaL_loadbuffer(L, text.data(), text.size(), "gamelogic.lua");
        lua_newtable(L);
        lua_setfenv(L, -2);
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
}
BENCHMARK(PackedGameLogic_peer)->Name("PackedGameLogic/peer")->Unit(benchmark::kMillisecond);

// --- an empty frame

const char EMPTY_LOGIC[] =
    "function update(scaledDt, dt) end function draw() end function updateLevelEffects() end\n"
    "function removeBlocks() end function sendEvent() end releaseBuild = true\n";

void EmptyFrame_ours(benchmark::State& bs) {
    char pattern[] = "/tmp/gamecore-frame-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    io::setAppDataPath(folder + "/");
    gametest::NullOS os;
    gametest::BareGameApp app(&os);
    gametest::RecordingContext context;
    game::Resources resources(&context);
    lang::Ptr<lua::LuaState> state(new lua::LuaState());
    {
        // The inner block ends this reference to the game before the state is dropped below it.
        lang::Ptr<GameLua> game(new GameLua(&app, GameLuaSetup(), &resources, state.ptr(), &context));
        // One less than the array size, to leave the terminating zero out of the script.
        io::ByteArrayInputStream in(EMPTY_LOGIC, sizeof EMPTY_LOGIC - 1);
        // The game object is the environment, so the empty functions become its own fields and not
        // globals of the state.
        state->execute(&in, "=bench", game.ptr());
        game->physicsEnabled = true;
        for (auto _ : bs) {
            game->update(1.0f / 60);
            game->render();
        }
    }
    state = nullptr;
    // These files have to go before the folder, which can only be removed empty. A file that was
    // never written just makes std::remove fail, and the result is ignored.
    for (const char* f : {"/bi_data.lua", "/settings.lua"}) std::remove((folder + f).c_str());
    std::remove(folder.c_str());
}

// Makes only the two script calls of a frame, update with two numbers and draw with none, so the
// gap to the other case is the cost of the game object around them.
void EmptyFrame_peer(benchmark::State& bs) {
    lua::LuaState state;
    runLua(state, EMPTY_LOGIC);
    lua_State* L = state.getLuaState();
    for (auto _ : bs) {
        lua_getfield(L, LUA_GLOBALSINDEX, "update");
        lua_pushnumber(L, 1.0f / 60);
        lua_pushnumber(L, 1.0f / 60);
        state.call(2, 0);
        lua_getfield(L, LUA_GLOBALSINDEX, "draw");
        state.call(0, 0);
    }
}
BENCHMARK(EmptyFrame_ours)->Name("EmptyFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyFrame_peer)->Name("EmptyFrame/peer")->Unit(benchmark::kMicrosecond);

// --- data files and the sprite-sheet handler: a game object over a temporary bundle

constexpr int SHEET_SPRITES = 4096;
// Sets the number of sheet files written, the names the script builds and the paths the peer
// queues, so all three run from r0 to r49 together.
constexpr int REQUIREMENTS = 50;

// Members are built in declaration order before the constructor body runs: the app needs the
// address of os, and the resources that of the context. Keep that order when adding members.
struct BundleGame {
    BundleGame() {
        char pattern[] = "/tmp/gamecore-data-XXXXXX";
        folder = mkdtemp(pattern);
        io::setAppDataPath(folder + "/");
        io::setBundlePath(folder + "/");
        // Parents come before children, since mkdir makes one level only, and write() cannot
        // create a missing folder.
        for (const char* d : {"/data", "/images", "/images/ipad"}) mkdir((folder + d).c_str(), 0777);
        std::vector<gametest::SpriteRecord> sprites;
        // The values vary by index within small ranges: sprite 100 gets 36, 1, 9, 10, 0, 1.
        // Distinct names give the resulting table 4,096 entries.
        for (int i = 0; i < SHEET_SPRITES; ++i)
            sprites.push_back({"sprite" + std::to_string(i), i % 64, i / 64, 8 + i % 9, 8 + i % 7, i % 5, i % 3});
        write("/data/sheet.dat", gametest::chunkFile("VX4T", {gametest::sprtChunk("sheet.png", sprites)}));
        write("/images/ipad/p.png", "png");
        for (int i = 0; i < REQUIREMENTS; ++i)
            write("/images/ipad/r" + std::to_string(i) + ".dat",
                  gametest::chunkFile("VX4T", {gametest::sprtChunk("p.png", {{"s" + std::to_string(i), 0, 0, 4, 4, 2, 2}})}));
        os.basePath = folder + "/";
        GameLuaSetup setup;
        // Together with the selector's 'ipad' and a sheet name such as 'r0', this leads to
        // images/ipad/r0.dat, the path the peer writes out in full.
        setup.imagePath = "images";
        game = new GameLua(&app, setup, &resources, state.ptr(), &context);
    }
    ~BundleGame() {
        // The game is let go before the state it was created with, and both before the folder is
        // deleted.
        game = nullptr;
        state = nullptr;
        std::string command = "rm -rf '" + folder + "'";  // a folder this process made under /tmp
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
    void write(const std::string& path, const std::string& bytes) const {
        std::ofstream(folder + path, std::ios::binary) << bytes;
    }
    // Runs code with the game object as environment, so names defined in one call are visible in
    // the next. The text is compiled on every call, which counts as timed work inside a loop.
    void run(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=bench", game.ptr());
    }

    std::string folder;
    gametest::NullOS os;
    gametest::BareGameApp app{&os};
    gametest::RecordingContext context;
    game::Resources resources{&context};
    lang::Ptr<lua::LuaState> state{new lua::LuaState()};
    lang::Ptr<GameLua> game;
};

void DatFileToTable_ours(benchmark::State& bs) {
    BundleGame g;
    for (auto _ : bs) g.game->loadDATFileToTable("sheet.dat", "sizes");
    bs.SetItemsProcessed(bs.iterations() * SHEET_SPRITES);
}

// Expects the target table on top of the stack. After the two pushes it lies at -3, and lua_rawset
// pops key and value, leaving the table on top again.
void setNumber(lua_State* L, const char* key, float value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void DatFileToTable_peer(benchmark::State& bs) {
    BundleGame g;
    lua_State* L = g.state->getLuaState();
    // Resolved once, outside the timed loop; opening and reading the file are timed.
    const std::string path = g.app.getResourcePath("sheet.dat");
    for (auto _ : bs) {
        lang::Ptr<io::InputStream> file(new io::BundleInputStream(path));
        io::DataInputStream in(file.ptr());
        in.readInt();  // magic
        in.readInt();  // size
        lua_newtable(L);
        // Walks chunk after chunk until the file is used up. The id and length are read only to
        // move past them, so every chunk is taken to have the sprite layout.
        while (file->available() > 0) {
            in.readInt();  // id
            in.readInt();  // length
            in.readShort();
            in.readUTF();
            // 4,096 fits in a signed 16-bit value, whose limit is 32,767.
            const int count = in.readShort();
            for (int i = 0; i < count; ++i) {
                const std::string name = in.readUTF();
                in.readShort();
                in.readShort();
                // Each initialiser finishes before the next begins, so the four reads follow the
                // file order. Passing them as arguments of one call would not guarantee that.
                const float w = in.readShort(), h = in.readShort(), px = in.readShort(), py = in.readShort();
                lua_pushlstring(L, name.data(), name.size());
                lua_createtable(L, 0, 4);
                setNumber(L, "width", w);
                setNumber(L, "height", h);
                setNumber(L, "pivotX", px);
                setNumber(L, "pivotY", py);
                lua_rawset(L, -3);
            }
        }
        // The stack now holds the result table and then the game. After the key is pushed the
        // result is at -3, and after its copy the game is at -3, so the raw set stores the result
        // as the game's "sizes"; the pop clears both.
        g.game->push();
        lua_pushstring(L, "sizes");
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    bs.SetItemsProcessed(bs.iterations() * SHEET_SPRITES);
}
BENCHMARK(DatFileToTable_ours)->Name("DatFileToTable/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DatFileToTable_peer)->Name("DatFileToTable/peer")->Unit(benchmark::kMicrosecond);

void HandlerRequirements_ours(benchmark::State& bs) {
    BundleGame g;
    // Builds requirements R0 to R49 with one sheet each and registers them once. names stays a
    // field of the game because cycle() reads it later, while reqs is needed only by this chunk.
    std::string reqs = "names = {} local reqs = {}\n"
                       "for i = 0, " + std::to_string(REQUIREMENTS - 1) + " do\n"
                       "  names[#names + 1] = 'R' .. i reqs['R' .. i] = {sheets = {'r' .. i}}\n"
                       "end\n"
                       "createDynamicHandler('dyn') dyn.setselector(function() return 'ipad' end) dyn.addreq(reqs)\n"
                       "function cycle() dyn.load(names) dyn.release(names) end";
    g.run(reqs);
    // Compiles and runs a one-line chunk in each iteration; the peer does the same, so that cost
    // cancels out.
    for (auto _ : bs) g.run("cycle()");
    bs.SetItemsProcessed(bs.iterations() * REQUIREMENTS);
}

void HandlerRequirements_peer(benchmark::State& bs) {
    BundleGame g;
    std::vector<std::string> paths;
    for (int i = 0; i < REQUIREMENTS; ++i) paths.push_back("images/ipad/r" + std::to_string(i) + ".dat");
    // An empty function, so the script entry costs the same on both sides and the difference comes
    // from the handler's own work.
    g.run("function cycle() end");
    for (auto _ : bs) {
        g.run("cycle()");  // the same script entry as ours
        // All sheets are queued before a single load call, and every queued path is released again
        // within the same iteration.
        for (const std::string& p : paths) g.resources.queueSpriteSheet(p);
        g.resources.loadAllQueued();
        for (const std::string& p : paths) g.resources.releaseSpriteSheet(p, false);
    }
    bs.SetItemsProcessed(bs.iterations() * REQUIREMENTS);
}
BENCHMARK(HandlerRequirements_ours)->Name("HandlerRequirements/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HandlerRequirements_peer)->Name("HandlerRequirements/peer")->Unit(benchmark::kMicrosecond);

}  // namespace

PLUMORA_BENCH_MAIN()
