/*
 * Tests the file systems that confine paths to a root folder: app data, bundle and cache. The
 * first tests check how abspath maps a path under its root and refuses one that climbs out; the
 * Rooted fixture then runs real file operations in a temporary folder. The adapters that put these
 * static classes behind the io::FileSystem interface are checked against a table of supported
 * operations, and the last test derives the default roots from the environment. The roots are
 * global state, so each test creates a FolderGuard before changing them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include <io/AppDataFileSystem.h>
#include <io/BackupExclusion.h>
#include <io/BasicFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/CacheFileSystem.h>
#include <io/DefaultFolders.h>
#include <io/FileSystemAdapter.h>
#include <io/IOException.h>
#include <io/readAllText.h>

#include "TempDir.h"

namespace {

using iotest::readFile;
using iotest::writeFile;

using iotest::errorOf;

TEST(RootedAbspath, Rules) {
    iotest::FolderGuard folders;
    io::setAppDataPath("/d/Documents/");
    io::setBundlePath("/b/App.app/");
    io::setCachePath("/d/Library/Caches/");
    struct Case {
        // The abspath functions are static members of separate classes; holding them as function
        // objects lets one table cover all three.
        std::function<std::string(const std::string&)> abspath;
        const char* in;
        const char* out;
    } cases[] = {
        {io::AppDataFileSystem::abspath, "save.lua", "/d/Documents/save.lua"},
        {io::AppDataFileSystem::abspath, "/d/Documents/save.lua", "/d/Documents/save.lua"},
        {io::AppDataFileSystem::abspath, "/x/y", "/d/Documents/x/y"},
        {io::AppDataFileSystem::abspath, "a\\.\\b/../c", "/d/Documents/a/c"},
        {io::AppDataFileSystem::abspath, "", "/d/Documents/"},
        {io::BundleFileSystem::abspath, "levels/1.lua", "/b/App.app/levels/1.lua"},
        {io::CacheFileSystem::abspath, "/img.png", "/d/Library/Caches/img.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, c.abspath(c.in)) << c.in;
    // Climbing out and back in through an absolute path lands under the root.
    EXPECT_EQ("/d/Documents/d/x/..", io::AppDataFileSystem::abspath("/d/Documents/a/../../x/.."));

    // In each of these a ".." is left over that would climb above the root: "a/../../x" becomes
    // "../x", and "/d/Documents/x/../.." becomes "/d/Documents/..". Only the start of the message
    // is compared; position 0 means that it begins with "Path '".
    for (const char* out : {"../x", "a/../../x", "/d/Documents/..", "/d/Documents/x/../..", ".."}) {
        EXPECT_EQ(0u, errorOf([&] { io::AppDataFileSystem::abspath(out); }).find("Path '"))
            << out << ": " << errorOf([&] { io::AppDataFileSystem::abspath(out); });
    }
}

// A plain prefix comparison would take "/d/DocumentsX/secret" for a path inside the root. The
// character after the root has to be a slash or the end of the text; otherwise the whole path is
// appended below the root.
TEST(RootedAbspath, RootWithoutFinalSlashMatchesWholeFolderNamesOnly) {
    iotest::FolderGuard folders;
    io::setAppDataPath("/d/Documents");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/d/Documents/save.lua", "/d/Documents/save.lua"},
        {"/d/Documents", "/d/Documents"},
        {"/d/DocumentsX/secret", "/d/Documents/d/DocumentsX/secret"},
        {"save.lua", "/d/Documents/save.lua"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.out, io::AppDataFileSystem::abspath(c.in)) << c.in;
    EXPECT_EQ(0u, errorOf([] { io::AppDataFileSystem::abspath("../x"); }).find("Path '"));
}

// An empty root means that the folder cannot be reached through files at all. The calls are exists
// and isFile, yet the message names abspath, since they resolve the path first and the refusal
// comes from there.
TEST(RootedAbspath, EmptyRoots) {
    iotest::FolderGuard folders;
    io::setAppDataPath("");
    io::setBundlePath("");
    EXPECT_EQ("BundleFileSystem::abspath() not supported; application bundle is not accessible through the file system",
              errorOf([] { io::BundleFileSystem::exists("x"); }));
    EXPECT_EQ("AppDataFileSystem::abspath() not supported; application data is not accessible through the file "
              "system",
              errorOf([] { io::AppDataFileSystem::isFile("x"); }));
}

// Points all three roots into one temporary folder. The data and bundle folders are created here,
// but the cache folder is left out on purpose, because the cache tests check when it appears. The
// backup handler is replaced by one that records each mark, or throws while failMarks is set.
struct Rooted : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/data/");
        io::setBundlePath(dir.path + "/bundle/");
        io::setCachePath(dir.path + "/cache/");
        io::BasicFileSystem::createDirectory(dir / "data", false);
        // Needs true because "bundle" does not exist yet either.
        io::BasicFileSystem::createDirectory(dir / "bundle/img", true);
        // The lambda holds this and reads failMarks at the time of the call, so a test can switch
        // failures on and off after SetUp.
        previous = io::setBackupExclusionHandler([this](const std::string& p, bool exclude) {
            if (failMarks) throw io::IOException(lang::Format("setExcludeFromBackupFlag_iOS() FAILED path {0} error:{1}", p, "denied"));
            marks[p] = exclude;
        });
    }
    // The installed handler points to this fixture object and would dangle after the test, so the
    // earlier one has to be put back.
    void TearDown() override { io::setBackupExclusionHandler(previous); }
    iotest::FolderGuard folders;
    iotest::TempDir dir;
    io::BackupExclusionHandler previous;
    std::map<std::string, bool> marks;
    bool failMarks = false;
};

TEST_F(Rooted, AppDataCreatesParentsOnRequest) {
    // Without the request to create parents, the missing "saves" folder makes the open fail with
    // ENOENT.
    EXPECT_EQ("Failed to open " + dir.path + "/data/saves/slot1 for writing, with errno 2 (" + std::strerror(ENOENT) + ")",
              errorOf([] { io::AppDataFileSystem::createOutputStream("saves/slot1", false); }));
    { io::AppDataFileSystem::createOutputStream("saves/slot1", true)->write("s1", 2); }
    // The stream was a temporary that went away at the end of its statement, so the file is
    // finished before it is read.
    EXPECT_EQ("s1", readFile(dir / "data/saves/slot1"));
    EXPECT_TRUE(io::AppDataFileSystem::isDirectory("saves"));
    EXPECT_TRUE(io::AppDataFileSystem::isFile("/saves/slot1"));
    EXPECT_EQ("s1", io::readAllText(io::AppDataFileSystem::openInputStream("saves/slot1").ptr()));

    // Follow the names: slot2 is a copy of slot1, is renamed to slot3 and then moves up to the
    // root as slot4. The files left are saves/slot1, saves/t and slot4.
    io::AppDataFileSystem::copy("saves/slot1", "saves/slot2", false);
    io::AppDataFileSystem::rename("saves/slot2", "saves/slot3");
    io::AppDataFileSystem::move("saves/slot3", "slot4", false);
    io::AppDataFileSystem::touch("saves/t");
    auto names = io::AppDataFileSystem::enumerate("", "", 1, true);
    EXPECT_EQ(3u, names.size());
    // The folder still holds slot1 and t, so remove has to take the contents along. The file slot4
    // survives because it was moved out before.
    io::AppDataFileSystem::remove("saves");
    EXPECT_FALSE(io::AppDataFileSystem::exists("saves"));
    EXPECT_EQ("s1", readFile(dir / "data/slot4"));
    EXPECT_EQ(2u, io::AppDataFileSystem::openMemoryMappedFile("slot4")->size());
}

TEST_F(Rooted, BundleReadsAndEnumerates) {
    writeFile(dir / "bundle/img/a.png", "png");
    writeFile(dir / "bundle/readme", "r");
    EXPECT_EQ("png", io::readAllText(io::BundleFileSystem::openInputStream("/img/a.png").ptr()));
    EXPECT_TRUE(io::BundleFileSystem::exists("readme"));
    EXPECT_TRUE(io::BundleFileSystem::isDirectory("img"));
    EXPECT_FALSE(io::BundleFileSystem::isFile("img"));
    auto found = io::BundleFileSystem::enumerate("", "img/*.png", 3, false);
    ASSERT_EQ(1u, found.size());
    // Results are given relative to the root, not as absolute paths, so they can be passed
    // straight back to the same file system.
    EXPECT_EQ("img/a.png", found[0].path);
}

TEST_F(Rooted, CacheFolderIsMadeOnDemandAndFilesMarked) {
    EXPECT_FALSE(io::BasicFileSystem::exists(dir / "cache"));
    EXPECT_FALSE(io::CacheFileSystem::exists("x"));
    EXPECT_FALSE(io::BasicFileSystem::exists(dir / "cache"));  // reading creates nothing
    { io::CacheFileSystem::createOutputStream("dl/file.bin", true)->write("bytes", 5); }
    EXPECT_EQ("bytes", readFile(dir / "cache/dl/file.bin"));
    // Comparing the whole map shows that the file was marked once under its absolute path and that
    // the new folders "cache" and "dl" got no mark.
    EXPECT_EQ((std::map<std::string, bool>{{dir.path + "/cache/dl/file.bin", true}}), marks);
    EXPECT_EQ(5, io::CacheFileSystem::getSize("dl/file.bin"));
    EXPECT_EQ(0, io::CacheFileSystem::getCreationTime("dl/file.bin"));
    EXPECT_EQ("bytes", io::readAllText(io::CacheFileSystem::openInputStream("dl/file.bin").ptr()));

    io::BasicFileSystem::remove(dir / "cache");
    io::CacheFileSystem::createDirectory("sub", false);  // the cache folder comes first
    EXPECT_TRUE(io::BasicFileSystem::isDirectory(dir / "cache/sub"));
    io::BasicFileSystem::remove(dir / "cache");
    // The open fails because the file is missing, but the cache folder has been created by then,
    // as the next check shows. Unlike exists, this operation prepares the folder first.
    EXPECT_THROW(io::CacheFileSystem::openMemoryMappedFile("missing"), io::IOException);
    EXPECT_TRUE(io::BasicFileSystem::isDirectory(dir / "cache"));
}

// The mark is set after the file has been created, so a failing handler reaches the caller as an
// exception while the file stays on disk. The caller gets no stream in that case.
TEST_F(Rooted, CacheMarkFailurePropagatesAndLeavesTheFile) {
    failMarks = true;
    std::string abs = dir.path + "/cache/f";
    EXPECT_EQ("setExcludeFromBackupFlag_iOS() FAILED path " + abs + " error:denied",
              errorOf([] { io::CacheFileSystem::createOutputStream("f", false); }));
    EXPECT_TRUE(io::BasicFileSystem::isFile(abs));
}

TEST_F(Rooted, EmptyHandlerRestoresTheDefaultThatDoesNothing) {
    failMarks = true;  // the test's handler would throw
    // Setting a handler returns the one it replaces, here the fixture's own lambda. With failMarks
    // still set, any call that reached it would throw, which is how the next check tells the two
    // apart.
    io::BackupExclusionHandler ours = io::setBackupExclusionHandler(nullptr);
    EXPECT_NO_THROW(io::setExcludeFromBackupFlag_iOS(dir / "none", true));  // no such file: nothing to do
    EXPECT_FALSE(iotest::fileExists(dir / "none"));
    // The previous handler is handed back intact.
    failMarks = false;
    ASSERT_TRUE(ours);
    ours(dir / "x", false);
    EXPECT_EQ((std::map<std::string, bool>{{dir / "x", false}}), marks);
}

// Each adapter answers "<op> not supported" for what its file system lacks and
// forwards the rest.
TEST_F(Rooted, AdapterMatrix) {
    io::FileSystemAdapter<io::BasicFileSystem> basic;
    io::FileSystemAdapter<io::AppDataFileSystem> appData;
    io::FileSystemAdapter<io::BundleFileSystem> bundle;
    io::FileSystemAdapter<io::CacheFileSystem> cache;
    // The order matters: the index into this array is also the column in the supported table
    // below.
    io::FileSystem* all[] = {&basic, &appData, &bundle, &cache};

    std::string p = "probe";  // relative: under each root, or in the current folder for basic
    using Op = std::function<void(io::FileSystem&)>;
    // The arguments are chosen to do little harm. Operations that would create something get a
    // path in the temporary folder, so basic leaves nothing in the current folder; for the rooted
    // systems that path lies outside the root and is appended to it. Move, rename and remove name
    // files that are not expected to exist, because a failed attempt is enough to show support.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"createOutputStream", [&](io::FileSystem& f) { f.createOutputStream(dir / "w", false); }},
        {"openMemoryMappedFile", [&](io::FileSystem& f) { f.openMemoryMappedFile(p); }},
        {"getSize", [&](io::FileSystem& f) { f.getSize(p); }},
        {"getCreationTime", [&](io::FileSystem& f) { f.getCreationTime(p); }},
        {"getLastAccessTime", [&](io::FileSystem& f) { f.getLastAccessTime(p); }},
        {"getLastModifiedTime", [&](io::FileSystem& f) { f.getLastModifiedTime(p); }},
        {"touch", [&](io::FileSystem& f) { f.touch(dir / "t"); }},
        {"copy", [&](io::FileSystem& f) { f.copy(p, p + "2", false); }},
        {"move", [&](io::FileSystem& f) { f.move(p + "x", p + "y", false); }},
        {"rename", [&](io::FileSystem& f) { f.rename(p + "x", p + "y"); }},
        {"remove", [&](io::FileSystem& f) { f.remove(p + "x"); }},
        {"createDirectory", [&](io::FileSystem& f) { f.createDirectory(dir / "d", true); }},
    };
    // Rows: basic, app data, bundle, cache.
    const std::map<std::string, std::vector<bool>> supported = {
        {"createOutputStream", {true, true, false, true}}, {"openMemoryMappedFile", {true, true, false, true}},
        {"getSize", {true, false, false, true}},           {"getCreationTime", {true, false, false, true}},
        {"getLastAccessTime", {true, false, false, true}}, {"getLastModifiedTime", {true, false, false, true}},
        {"touch", {true, true, false, true}},              {"copy", {true, true, false, true}},
        {"move", {true, true, false, true}},               {"rename", {true, true, false, true}},
        {"remove", {true, true, false, true}},             {"createDirectory", {true, true, false, true}},
    };
    for (size_t i = 0; i < 4; ++i) {
        for (const auto& op : ops) {
            // Sorts each call into one of three outcomes. Success and an IOException both mean
            // that the call was forwarded; the refusal of an adapter arrives as a lang::Exception
            // carrying its own text.
            std::string message;
            try {
                op.second(*all[i]);
                message = "done";
            } catch (const io::IOException&) {
                message = "io failure";  // the file system tried: supported
            } catch (const lang::Exception& e) {
                message = e.what();
            }
            // The text must match in full, including the operation's name. An adapter that refuses
            // under the wrong name is therefore counted as supporting the operation and fails the
            // check.
            bool isSupported = message != std::string(op.first) + " not supported";
            // The at call throws for a name without a row, so a new entry in ops also needs one in
            // supported.
            EXPECT_EQ(supported.at(op.first)[i], isSupported) << "fs " << i << " " << op.first << ": " << message;
        }
    }
    // getSize through the bundle touches no file even when it exists.
    writeFile(dir / "bundle/probe", "1234");
    EXPECT_EQ("getSize not supported", errorOf<lang::Exception>([&] { bundle.getSize("probe"); }));
    EXPECT_EQ("getSize not supported", errorOf<lang::Exception>([&] { appData.getSize("probe"); }));
    // The basic file system has no root, so it needs the full path to find the four bytes.
    EXPECT_EQ(4, basic.getSize(dir / "bundle/probe"));

    // Operations every adapter offers answer like the static operation.
    writeFile(dir / "data/probe", "");
    for (io::FileSystem* f : all) {
        // True just for the two roots where a "probe" file was written. For basic the name refers
        // to the current folder, so the test relies on there being no such file where it runs.
        EXPECT_EQ(f->exists("probe"), f == &bundle || f == &appData);
        EXPECT_FALSE(f->isDirectory("probe"));
        EXPECT_NO_THROW(f->enumerate("", "*", 3, false));
    }
    EXPECT_TRUE(bundle.isFile("probe"));
    EXPECT_EQ("1234", io::readAllText(bundle.openInputStream("probe").ptr()));
}

// The environment belongs to the whole process, so the old values are saved first and put back at
// the end. The checks are all EXPECT, which does not return on failure, so a failed one still
// reaches the restore step.
TEST(DefaultFolders, XdgFoldersAndBundle) {
    iotest::FolderGuard folders;
    iotest::TempDir dir;
    std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    // One value ends in a slash and the other does not; both must give a folder with single
    // slashes and a final one.
    setenv("XDG_CACHE_HOME", (dir / "cache/").c_str(), 1);
    io::initDefaultFolders("/games/demo", "game");
    EXPECT_EQ(dir / "share/game/", io::getAppDataPath());
    // The data folder is created at once, including the missing "share" above it, while the cache
    // folder is only named.
    EXPECT_TRUE(io::BasicFileSystem::isDirectory(io::getAppDataPath()));
    EXPECT_EQ(dir / "cache/game/", io::getCachePath());
    EXPECT_FALSE(io::BasicFileSystem::exists(io::getCachePath()));  // made when first written
    EXPECT_EQ("/games/demo/", io::getBundlePath());

    // Unset or relative XDG values fall back to the home folder.
    unsetenv("XDG_DATA_HOME");
    // The XDG rules accept absolute paths only, so this value has to be ignored just like the
    // unset one.
    setenv("XDG_CACHE_HOME", "relative", 1);
    setenv("HOME", dir.path.c_str(), 1);
    io::initDefaultFolders("", "game");
    EXPECT_EQ(dir / ".local/share/game/", io::getAppDataPath());
    EXPECT_TRUE(io::BasicFileSystem::isDirectory(io::getAppDataPath()));
    EXPECT_EQ(dir / ".cache/game/", io::getCachePath());
    // An empty program folder becomes the current folder, because an empty root would make the
    // bundle refuse every path.
    EXPECT_EQ("./", io::getBundlePath());

    // An empty saved value stands for a variable that was not set, so it is removed instead of
    // being set to an empty text.
    auto restore = [](const char* name, const std::string& value) {
        if (value.empty()) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    };
    restore("XDG_DATA_HOME", oldData);
    restore("XDG_CACHE_HOME", oldCache);
    restore("HOME", oldHome);
}

}  // namespace
