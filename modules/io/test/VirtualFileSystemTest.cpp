// Location resolution and opening through io::VirtualFileSystem.
#include <functional>
#include <io/AppFolders.h>
#include <io/IOException.h>
#include <io/URI.h>
#include <io/VirtualFileSystem.h>
#include <io/readAllBytes.h>
#include <util/AesCipher.h>

#include <gtest/gtest.h>

#include "ArchiveFixtures.h"

using io::VirtualFileSystem;
using VFS = io::VirtualFileSystem;

namespace {

using iotest::errorOf;

// The fragment is cut off the scheme specific part, but the query stays in it and is also given
// separately.
TEST(URITest, Parts) {
    io::URI u("https://h/p?a=1#top");
    EXPECT_EQ("https", u.scheme);
    EXPECT_EQ("//h/p?a=1", u.schemeSpecificPart);
    EXPECT_EQ("a=1", u.query);
    EXPECT_EQ("top", u.fragment);
    // A colon after a slash does not end a scheme, so the whole text before the fragment is path.
    io::URI noScheme("dir/a:b#f");
    EXPECT_EQ("", noScheme.scheme);
    EXPECT_EQ("dir/a:b", noScheme.schemeSpecificPart);
    EXPECT_EQ("f", noScheme.fragment);
    io::URI empty("");
    EXPECT_EQ("", empty.schemeSpecificPart);
}

// A location without a scheme takes the default one, unless it begins with a slash: "/levels/x"
// goes to SCHEME_VFS even with a bundle default. A written scheme wins over the default and is
// matched without regard to case.
TEST(VirtualFileSystemTest, Resolution) {
    struct Case {
        const char* location;
        int defaultScheme;
        int scheme;
        const char* path;
    } cases[] = {
        {"data/level1.lua", VFS::SCHEME_BUNDLE, VFS::SCHEME_BUNDLE, "data/level1.lua"},
        {"appdata:settings.lua", VFS::SCHEME_BUNDLE, VFS::SCHEME_APPDATA, "settings.lua"},
        {"appdata://settings.lua", VFS::SCHEME_BUNDLE, VFS::SCHEME_APPDATA, "settings.lua"},
        {"file:///tmp/x", VFS::SCHEME_BUNDLE, VFS::SCHEME_FILE, "/tmp/x"},
        {"BUNDLE:x", VFS::SCHEME_APPDATA, VFS::SCHEME_BUNDLE, "x"},
        {"Cache:c/d", VFS::SCHEME_APPDATA, VFS::SCHEME_CACHE, "c/d"},
        {"data/x?v=2", VFS::SCHEME_APPDATA, VFS::SCHEME_APPDATA, "data/x?v=2"},
        {"/levels/x", VFS::SCHEME_BUNDLE, VFS::SCHEME_VFS, "/levels/x"},
        {"vfs:///a", VFS::SCHEME_BUNDLE, VFS::SCHEME_VFS, "/a"},
        {"https://h/p?q=1#f", VFS::SCHEME_BUNDLE, VFS::SCHEME_HTTP, "https://h/p?q=1#f"},
        {"HTTP://h", VFS::SCHEME_BUNDLE, VFS::SCHEME_HTTP, "HTTP://h"},
        {"", VFS::SCHEME_CACHE, VFS::SCHEME_CACHE, ""},
    };
    for (const Case& c : cases) {
        VFS::Resolved r = VFS::resolve(c.location, c.defaultScheme);
        EXPECT_EQ(c.scheme, r.scheme) << c.location;
        EXPECT_EQ(c.path, r.path) << c.location;
    }
}

TEST(VirtualFileSystemTest, RefusedLocations) {
    struct Case {
        const char* location;
        // The message quotes the scheme in lower case but the location as written. A drive letter
        // such as C: is therefore refused as scheme 'c'.
        const char* message;
    } cases[] = {
        {"ftp:x", "VirtualFileSystem: Invalid scheme 'ftp' in URI: ftp:x"},
        {"C:\\games\\x.lua", "VirtualFileSystem: Invalid scheme 'c' in URI: C:\\games\\x.lua"},
        {"bundle:x.lua?v=2", "VirtualFileSystem: Non-HTTP path has a query or fragment (bundle:x.lua?v=2)"},
        {"appdata:x#top", "VirtualFileSystem: Non-HTTP path has a query or fragment (appdata:x#top)"},
        {"/levels/x", "VirtualFileSystem: No links matching path /levels/x"},
        {"vfs:/x", "VirtualFileSystem: No links matching path /x"},
        {"https://example.invalid/x", "VirtualFileSystem: No implementation for scheme http"},
        {"http://example.invalid/x", "VirtualFileSystem: No implementation for scheme http"},
    };
    for (const Case& c : cases) {
        // The two "No links" rows need an empty link table, so tests that add links have to clear
        // them again. The https row reports http because both share one scheme constant.
        EXPECT_EQ(c.message, errorOf([&] { VFS::openInputStream(c.location, VFS::SCHEME_BUNDLE); }))
            << c.location;
    }
}

TEST(VirtualFileSystemTest, SchemeRegistry) {
    // Counting through the constants relies on those from SCHEME_APPDATA to SCHEME_FILE being
    // consecutive and each having a file system.
    for (int s = VFS::SCHEME_APPDATA; s <= VFS::SCHEME_FILE; ++s) EXPECT_NE(nullptr, VFS::getFileSystem(s));
    struct Case {
        int scheme;
        // HTTP and VFS are known by name but have no file system behind them; a number outside the
        // known constants is printed as it is, here #9.
        const char* message;
    } cases[] = {
        {VFS::SCHEME_HTTP, "VirtualFileSystem: No implementation for scheme http"},
        {VFS::SCHEME_VFS, "VirtualFileSystem: No implementation for scheme vfs"},
        {VFS::SCHEME_NONE, "VirtualFileSystem: No implementation for scheme <invalid>"},
        {9, "VirtualFileSystem: No implementation for scheme #9"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, errorOf([&] { VFS::getFileSystem(c.scheme); }));
}

// Gives each test its own bundle and application data folders on disk, with one known file in
// each.
class VirtualFileSystemFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdir() creates one level at a time, so a parent has to come before its child.
        mkdir((dir / "bundle").c_str(), 0755);
        mkdir((dir / "bundle/data").c_str(), 0755);
        mkdir((dir / "data").c_str(), 0755);
        io::setBundlePath(dir / "bundle/");
        io::setAppDataPath(dir / "data/");
        iotest::writeFile(dir / "bundle/data/level1.lua", "level one");
        iotest::writeFile(dir / "data/settings.lua", "settings");
    }
    // Links and extension rules are static state of the class and would outlive the test, changing
    // how locations resolve in the next one.
    void TearDown() override { VFS::clearLinksAndRules(); }

    std::string read(const std::string& location, int defaultScheme = VFS::SCHEME_BUNDLE) {
        // The smart pointer holds the stream until readAllBytes() is done with the raw pointer.
        lang::Ptr<io::InputStream> in = VFS::openInputStream(location, defaultScheme);
        return archivetest::textOf(io::readAllBytes(in.ptr()));
    }

    // PKCS7 padding fills the text up to a multiple of 16 bytes, so the 4 bytes of "note" are
    // encrypted as 16.
    static archivetest::Bytes encrypt(const archivetest::Bytes& plain, const archivetest::Bytes& key) {
        util::AesCipher cipher(key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_PKCS7);
        archivetest::Bytes out;
        cipher.encrypt(plain, out);
        return out;
    }

    // Built before SetUp() changes the paths, so it saves the earlier ones. Members are destroyed
    // in reverse order: the temporary folder is removed first, then the saved paths are put back.
    iotest::FolderGuard folders;
    iotest::TempDir dir;
};

TEST_F(VirtualFileSystemFilesTest, OpensEachScheme) {
    EXPECT_EQ("level one", read("data/level1.lua"));
    EXPECT_EQ("level one", read("BUNDLE:data/level1.lua", VFS::SCHEME_APPDATA));
    EXPECT_EQ("settings", read("appdata:settings.lua"));
    EXPECT_EQ("settings", read("appdata://settings.lua"));
    EXPECT_EQ("settings", read("settings.lua", VFS::SCHEME_APPDATA));
    // dir.path is absolute, so the location gets the three slashes of a file URI.
    EXPECT_EQ("settings", read("file://" + dir.path + "/data/settings.lua"));
    EXPECT_THROW(read("data/missing.lua"), io::IOException);
}

TEST_F(VirtualFileSystemFilesTest, LongestLinkPrefixAtAPathBoundary) {
    // A link consists of a target, a decryption key and an archive flag.
    VFS::addLink("/a", {"bundle:A", {}, false});
    VFS::addLink("/a/b", {"bundle:AB", {}, false});
    VFS::addLink("/chain", {"vfs:/a/b", {}, true});
    // Both "/a" and "/a/b" match. The longer one wins and the rest, "/c", is appended to its
    // target.
    EXPECT_EQ("bundle:AB/c", VFS::resolveLinks("/a/b/c", nullptr));
    EXPECT_EQ("bundle:A", VFS::resolveLinks("/a", nullptr));
    // "/a/b" does not match here because the next character is 'c' and not a slash, so "/a"
    // applies with the rest "/bc".
    EXPECT_EQ("bundle:A/bc", VFS::resolveLinks("vfs:/a/bc", nullptr));
    EXPECT_EQ("VirtualFileSystem: No links matching path /ab", errorOf([] { VFS::resolveLinks("/ab", nullptr); }));
    VFS::OpenOptions options;
    // A target that is itself a vfs location is resolved again: "/chain/x" becomes "vfs:/a/b/x",
    // then "bundle:AB/x".
    EXPECT_EQ("bundle:AB/x", VFS::resolveLinks("/chain/x", &options));
    EXPECT_FALSE(options.archive);  // the last link applied decides
    // Locations with another scheme are left alone.
    EXPECT_EQ("bundle:/a", VFS::resolveLinks("bundle:/a", nullptr));
}

TEST_F(VirtualFileSystemFilesTest, RootLinkAndCycles) {
    // The root link also catches a name without a leading slash, and the join does not double the
    // slash that ends the target. The key and the archive flag are handed over in the options.
    VFS::addLink("/", {"bundle:data/", {1, 2}, true});
    VFS::OpenOptions options;
    EXPECT_EQ("bundle:data/level1.lua", VFS::resolveLinks("level1.lua", &options));
    EXPECT_TRUE(options.archive);
    EXPECT_EQ(2u, options.key.size());
    // The target lies under its own prefix, so the path grows with each pass: /loop/x,
    // /loop/again/x, /loop/again/again/x. A limit on the passes ends this, and the message shows
    // the location reached by then.
    VFS::addLink("/loop", {"vfs:/loop/again", {}, false});
    EXPECT_EQ("VirtualFileSystem: Too many links resolving vfs:/loop/again/again/again/again/again/again/again/"
              "again/again/again/again/again/again/again/again/again/again/again/again/again/again/again/again/"
              "again/again/again/again/again/again/again/again/again/again/x",
              errorOf([] { VFS::resolveLinks("/loop/x", nullptr); }));
}

TEST_F(VirtualFileSystemFilesTest, DecryptAndServeTheFirstArchiveEntry) {
    const archivetest::Bytes key(16, 0x42);
    // The archive holds two entries; opening the link serves the first, level.lua.
    archivetest::Bytes zip = archivetest::makeZip({{"level.lua", "return 42", true}, {"other", "x", false}});
    mkdir((dir / "bundle/enc").c_str(), 0755);
    iotest::writeFile(dir / "bundle/enc/level.zip", archivetest::textOf(encrypt(zip, key)));
    iotest::writeFile(dir / "bundle/enc/note.txt", archivetest::textOf(encrypt(archivetest::bytesOf("note"), key)));
    // The text is 25 bytes long, which cannot be whole 16-byte AES blocks, so decryption fails
    // before any unzipping.
    iotest::writeFile(dir / "bundle/enc/bad.zip", "not a multiple of sixteen");
    // Key and archive flag together mean that files under /enc are decrypted first and then opened
    // as archives.
    VFS::addLink("/enc", {"bundle:enc", key, true});

    lang::Ptr<io::InputStream> in = VFS::openInputStream("/enc/level.zip", VFS::SCHEME_BUNDLE);
    // The stream carries the requested location as its name, not the bundle path or the name of
    // the entry.
    EXPECT_EQ("/enc/level.zip", in->name());
    EXPECT_EQ("return 42", archivetest::textOf(io::readAllBytes(in.ptr())));

    // Extension rules: archives only for .zip, so the text file is only decrypted.
    VFS::addArchiveExtension(".zip");
    EXPECT_EQ("note", read("/enc/note.txt"));
    EXPECT_EQ("return 42", read("/enc/level.zip"));
    EXPECT_EQ("VirtualFileSystem: Failed to decrypt /enc/bad.zip", errorOf([&] { read("/enc/bad.zip"); }));

    // Decryption only for .dat: the zip is read as it is, which is no archive.
    VFS::addDecryptionExtension(".dat");
    // This message names the file on disk, unlike the decryption failure above, which names the
    // requested location.
    EXPECT_EQ("Unrecognized compressed archive: " + dir.path + "/bundle/enc/level.zip",
              errorOf([&] { read("/enc/level.zip"); }));
}

// Rules can switch off what a link asked for. With none registered the options stay as they are;
// "*" accepts any name, and a key is cleared when the name matches no decryption extension, as
// a.zip does not match .dat.
TEST(VirtualFileSystemRulesTest, ExtensionRules) {
    VFS::OpenOptions o;
    o.key = {1};
    o.archive = true;
    VFS::applyExtensionRules(&o, "no-extension");
    EXPECT_TRUE(o.archive);
    VFS::addArchiveExtension("*");
    VFS::addDecryptionExtension(".dat");
    VFS::applyExtensionRules(&o, "a.zip");
    EXPECT_TRUE(o.archive);
    EXPECT_TRUE(o.key.empty());
    // This test has no fixture to clean up after it, so it must clear the shared rules itself.
    VFS::clearLinksAndRules();
}

}  // namespace
