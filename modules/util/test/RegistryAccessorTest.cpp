// util::RegistryAccessor over a temporary application-data folder: the file
// format, persistence across a simulated restart, nesting, the lock across
// threads, and the failure cases (an unusable file is moved aside, never lost).
#include <util/RegistryAccessor.h>

#include <util/AesCipher.h>
#include <util/detail/RegistryKey.h>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Log.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

using util::AesCipher;
using util::JSON;
using util::RegistryAccessor;

namespace {

// The tests run with this key set through the key setting.
const char* const TEST_KEY_HEX = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

std::vector<uint8_t> testKey() {
    std::vector<uint8_t> key;
    for (int i = 0; i < 32; ++i) key.push_back(static_cast<uint8_t>(i));
    return key;
}

std::vector<uint8_t> cipherOf(const std::string& text, int pad = AesCipher::PAD_MODE_ISO10126) {
    AesCipher aes(testKey(), AesCipher::KEY_LENGTH_FROM_KEY, pad);
    std::vector<uint8_t> out;
    aes.encrypt(std::vector<uint8_t>(text.begin(), text.end()), out);
    return out;
}

// Decrypted bytes, padding included.
std::vector<uint8_t> rawPlain(const std::vector<uint8_t>& cipher) {
    AesCipher aes(testKey(), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_NOPAD);
    std::vector<uint8_t> out;
    EXPECT_TRUE(aes.decrypt(cipher, out));
    return out;
}

std::string plainText(const std::vector<uint8_t>& cipher) {
    std::vector<uint8_t> raw = rawPlain(cipher);
    if (raw.empty()) return "";
    raw.resize(raw.size() - raw.back());
    return std::string(raw.begin(), raw.end());
}

class LogCapture : public lang::log::Listener {
public:
    void onLog(const lang::log::Record& record) override {
        std::lock_guard<std::mutex> guard(mutex_);
        messages_.push_back(record.message);
    }
    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> guard(mutex_);
        return messages_;
    }
    size_t count(const std::string& part) {
        size_t n = 0;
        for (const std::string& m : messages())
            if (m.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

const char* const LOAD_FAILED = "Registry load failed because the file seems to be corrupted: ";
const char* const DECRYPT_FAILED = "Decrypting Registry failed (file or data corrupted?)";
const char* const FLUSH_FAILED = "Registry flush to the file system failed: ";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv(util::detail::REGISTRY_KEY_VARIABLE, TEST_KEY_HEX, 1);
        io::setAppDataPath(dir_.path + "/");
        lang::log::addLogListener(&log_);
    }

    void TearDown() override {
        lang::log::removeLogListener(&log_);
        for (const std::string& m : log_.messages()) EXPECT_EQ(m.find(TEST_KEY_HEX), std::string::npos) << m;
    }

    std::string path(const std::string& name = RegistryAccessor::FILE_NAME) const { return dir_ / name; }

    bool exists(const std::string& name) const { return iotest::fileExists(path(name)); }

    std::vector<uint8_t> readFile(const std::string& name = RegistryAccessor::FILE_NAME) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void writeFile(const std::vector<uint8_t>& bytes, const std::string& name = RegistryAccessor::FILE_NAME) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    iotest::TempDir dir_;  // removed with the fixture
    iotest::FolderGuard folders_;
    LogCapture log_;
};

}  // namespace

TEST_F(RegistryTest, FirstRunStartsEmptyAndCreatesTheFile) {
    {
        RegistryAccessor accessor;
        EXPECT_EQ(accessor.getRegistry().type(), JSON::Type::Object);
        EXPECT_EQ(accessor.getRegistry().size(), 0u);
    }
    EXPECT_EQ(log_.count(LOAD_FAILED), 1u);
    const std::vector<uint8_t> file = readFile();
    EXPECT_EQ(file.size(), 16u);
    EXPECT_EQ(plainText(file), "{}");
    EXPECT_FALSE(exists(RegistryAccessor::CORRUPT_FILE_NAME));
}

TEST_F(RegistryTest, FileIsTheEncryptedCompactText) {
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["a"] = JSON("b");
    }
    const std::vector<uint8_t> raw = rawPlain(readFile());
    ASSERT_EQ(raw.size(), 16u);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 9), "{\"a\":\"b\"}");
    EXPECT_EQ(raw.back(), 7);
    // The static helpers speak the same format.
    EXPECT_EQ(RegistryAccessor::decrypt(readFile()).getString("a"), "b");
    EXPECT_EQ(plainText(RegistryAccessor::encrypt(JSON(JSON::Array{JSON(1)}))), "[1]");
}

TEST_F(RegistryTest, RoundTripAcrossASimulatedRestart) {
    {
        RegistryAccessor accessor;
        JSON& r = accessor.getRegistry();
        r["tesslo"]["installationID"] = JSON("a1b2-c3");
        r["cloud"]["WexelIdentityRefreshToken"] = JSON("token \xE2\x82\xAC");
        r["ads"]["conversionTracked"] = JSON(true);
        r["id"]["count"] = JSON(int64_t(9007199254740993LL));
    }
    const std::vector<uint8_t> saved = readFile();
    // A "restart": the tree is rebuilt from the file alone. Without the file the
    // next outermost accessor starts empty ...
    ASSERT_EQ(std::remove(path().c_str()), 0);
    {
        RegistryAccessor accessor;
        EXPECT_EQ(accessor.getRegistry().size(), 0u);
    }
    // ... and with it back, everything returns.
    writeFile(saved);
    RegistryAccessor accessor;
    const JSON& r = accessor.getRegistry();
    EXPECT_EQ(r["tesslo"].getString("installationID"), "a1b2-c3");
    EXPECT_EQ(r["cloud"].getString("WexelIdentityRefreshToken"), "token \xE2\x82\xAC");
    EXPECT_TRUE(r["ads"].getBool("conversionTracked"));
    EXPECT_EQ(r["id"].getInt64("count"), 9007199254740993LL);
}

TEST_F(RegistryTest, NestedAccessorsShareTheTreeAndEachSaves) {
    RegistryAccessor outer;
    outer.getRegistry()["x"] = JSON(1);  // in memory only so far
    {
        RegistryAccessor inner;
        // No reload: a reload would have dropped the unsaved change.
        EXPECT_EQ(inner.getRegistry().getInt("x"), 1);
        inner.getRegistry()["y"] = JSON(2);
    }
    // The inner accessor saved while the outer one still lives.
    EXPECT_EQ(plainText(readFile()), "{\"x\":1,\"y\":2}");
    outer.getRegistry()["z"] = JSON(3);
    EXPECT_EQ(outer.getRegistry().getInt("y"), 2);
}

// The file is replaced by rename on every save: a hard link keeps the old inode
// alive (so its number cannot be reused) and tells whether the name still points to it.
class HeldFile {
public:
    explicit HeldFile(std::string path) : path_(std::move(path)), link_(path_ + ".held") {
        std::remove(link_.c_str());
        EXPECT_EQ(::link(path_.c_str(), link_.c_str()), 0) << path_;
    }
    ~HeldFile() { std::remove(link_.c_str()); }
    bool replaced() const {
        struct stat a, b;
        return ::stat(path_.c_str(), &a) != 0 || ::stat(link_.c_str(), &b) != 0 || a.st_ino != b.st_ino;
    }

private:
    std::string path_, link_;
};

TEST_F(RegistryTest, AnAccessorThatChangesNothingLeavesTheFileAlone) {
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["v"] = JSON(1);
        accessor.getRegistry()["s"] = JSON("text");
    }
    struct Case {
        const char* name;
        void (*use)();
    } unchanged[] = {
        {"read only", [] { RegistryAccessor accessor; (void)accessor.getRegistry().getInt("v"); }},
        {"same value assigned", [] { RegistryAccessor accessor; accessor.getRegistry()["s"] = JSON("text"); }},
        {"nested, read only", [] { RegistryAccessor outer; { RegistryAccessor inner; } }},
        {"changed and changed back", [] {
             RegistryAccessor accessor;
             accessor.getRegistry()["v"] = JSON(2);
             accessor.getRegistry()["v"] = JSON(1);
         }},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        HeldFile held(path());
        for (int i = 0; i < 3; ++i) c.use();
        EXPECT_FALSE(held.replaced());
    }
    EXPECT_EQ(plainText(readFile()), "{\"s\":\"text\",\"v\":1}");

    // A change is still saved, by the accessor that made it.
    HeldFile held(path());
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["v"] = JSON(3);
    }
    EXPECT_TRUE(held.replaced());
    EXPECT_EQ(plainText(readFile()), "{\"s\":\"text\",\"v\":3}");
}

TEST_F(RegistryTest, AnOuterAccessorComparesWithWhatTheInnerOneSaved) {
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["v"] = JSON(1);
    }
    {
        RegistryAccessor outer;
        {
            RegistryAccessor inner;
            inner.getRegistry()["v"] = JSON(2);
        }
        EXPECT_EQ(plainText(readFile()), "{\"v\":2}");
        // Back to the value loaded by the outer accessor, but not to what the file holds now.
        outer.getRegistry()["v"] = JSON(1);
    }
    EXPECT_EQ(plainText(readFile()), "{\"v\":1}");
}

TEST_F(RegistryTest, ASecondThreadWaitsForTheOutermostAccessor) {
    std::mutex m;
    std::condition_variable cv;
    bool starting = false;
    std::atomic<bool> entered{false};
    std::string seen;

    auto outer = std::make_unique<RegistryAccessor>();
    auto inner = std::make_unique<RegistryAccessor>();
    std::thread other([&] {
        {
            std::lock_guard<std::mutex> guard(m);
            starting = true;
        }
        cv.notify_all();
        RegistryAccessor accessor;
        entered = true;
        const std::string* v = accessor.getRegistry().tryGetString("k");
        seen = v ? *v : "(missing)";
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return starting; }));
    }
    // The other thread is on its way into the lock; it must not get in while this
    // thread holds accessors (a bounded wait that only fails if it does get in).
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return entered.load(); });
    }
    EXPECT_FALSE(entered);
    inner->getRegistry()["k"] = JSON("from the first thread");
    inner.reset();
    EXPECT_FALSE(entered);  // the outer accessor still holds the lock
    outer.reset();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(seen, "from the first thread");
}

TEST_F(RegistryTest, EmptyFileGivesNullWithoutComplaint) {
    writeFile({});
    {
        RegistryAccessor accessor;
        EXPECT_TRUE(accessor.getRegistry().isNull());
    }
    EXPECT_TRUE(log_.messages().empty());
    EXPECT_EQ(plainText(readFile()), "null");
    EXPECT_FALSE(exists(RegistryAccessor::CORRUPT_FILE_NAME));
}

TEST_F(RegistryTest, UndecryptableFilesAreMovedAsideBeforeSaving) {
    std::vector<uint8_t> lastByteTooBig(32, 0x20);
    {
        AesCipher aes(testKey(), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_NOPAD);
        std::vector<uint8_t> sealed;
        aes.encrypt(lastByteTooBig, sealed);
        lastByteTooBig = sealed;
    }
    std::vector<uint8_t> truncated = cipherOf("{\"tesslo\":{\"installationID\":\"keep me\"}}");
    truncated.resize(17);
    for (const std::vector<uint8_t>& bad : {truncated, lastByteTooBig}) {
        SCOPED_TRACE(bad.size());
        std::remove(path(RegistryAccessor::CORRUPT_FILE_NAME).c_str());
        writeFile(bad);
        const size_t before = log_.count(DECRYPT_FAILED);
        {
            RegistryAccessor accessor;
            EXPECT_TRUE(accessor.getRegistry().isNull());
            EXPECT_EQ(log_.count(DECRYPT_FAILED), before + 1);
            // The unusable file is already out of the way, intact.
            EXPECT_EQ(readFile(RegistryAccessor::CORRUPT_FILE_NAME), bad);
            accessor.getRegistry()["fresh"] = JSON(1);
            EXPECT_EQ(accessor.getRegistry().type(), JSON::Type::Object);
        }
        EXPECT_EQ(plainText(readFile()), "{\"fresh\":1}");
    }
}

TEST_F(RegistryTest, InvalidJsonIsReportedAndMovedAside) {
    const std::vector<uint8_t> bad = cipherOf("{\"a\":");
    writeFile(bad);
    {
        RegistryAccessor accessor;
        EXPECT_EQ(accessor.getRegistry().type(), JSON::Type::Object);
        EXPECT_EQ(accessor.getRegistry().size(), 0u);
    }
    EXPECT_EQ(log_.count(std::string(LOAD_FAILED) + "Parsing JSON failed!\nReason: Unexpected EOF"), 1u);
    EXPECT_EQ(readFile(RegistryAccessor::CORRUPT_FILE_NAME), bad);
    EXPECT_EQ(plainText(readFile()), "{}");

    // A second incident keeps the first copy.
    const std::vector<uint8_t> worse = cipherOf("[1,]");
    writeFile(worse);
    { RegistryAccessor accessor; }
    EXPECT_EQ(readFile(RegistryAccessor::CORRUPT_FILE_NAME), bad);
    EXPECT_EQ(readFile(std::string(RegistryAccessor::CORRUPT_FILE_NAME) + ".1"), worse);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverReplaced) {
    // A folder in the file's place: it exists, but opening it as a file fails.
    ASSERT_EQ(mkdir(path().c_str(), 0700), 0);
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["k"] = JSON(1);
    }
    EXPECT_EQ(log_.count(LOAD_FAILED), 1u);
    EXPECT_EQ(log_.count(FLUSH_FAILED), 1u);
    EXPECT_EQ(log_.count("could not be loaded and is kept"), 1u);
    struct stat info;
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(RegistryTest, AFailedSaveKeepsTheFileAndTheTree) {
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["v"] = JSON(1);
    }
    {
        // As on a full disk: the file loads, but no save can write its bytes.
        iotest::FileSizeLimit full(0);
        RegistryAccessor outer;
        outer.getRegistry()["v"] = JSON(2);
        { RegistryAccessor inner; }
        EXPECT_EQ(log_.count(FLUSH_FAILED), 1u);
        EXPECT_EQ(outer.getRegistry().getInt("v"), 2);  // unchanged in memory
    }
    EXPECT_EQ(log_.count(FLUSH_FAILED), 2u);
    EXPECT_EQ(plainText(readFile()), "{\"v\":1}");
}

// Keys "assets_a" and "assets_a\xff" used to be written as one key twice, and the
// next load moved the whole registry aside. Such a tree is now never written:
// the save is refused and logged, and the last good file stays.
TEST_F(RegistryTest, ATreeWithTextThatIsNotUTF8IsNotSavedAndTheFileKept) {
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["tesslo"]["installationID"] = JSON("id-1");
        accessor.getRegistry()["cloud"]["assets_a"] = JSON("h");
    }
    const std::vector<uint8_t> good = readFile();
    {
        RegistryAccessor accessor;
        accessor.getRegistry()["cloud"]["assets_a\xff"] = JSON("h2");
    }
    EXPECT_EQ(log_.count(std::string(FLUSH_FAILED) + "Text is not UTF-8"), 1u);
    EXPECT_EQ(readFile(), good);
    {
        RegistryAccessor accessor;  // reloads the file
        EXPECT_EQ(accessor.getRegistry()["tesslo"].getString("installationID"), "id-1");
        EXPECT_FALSE(accessor.getRegistry()["cloud"].has("assets_a\xff"));
    }
    EXPECT_FALSE(exists(RegistryAccessor::CORRUPT_FILE_NAME));
}

// A file that reads but cannot be written back (a lone surrogate escape, which
// the old writer produced for such text) is used as it is and kept, not moved aside.
TEST_F(RegistryTest, AFileThatCannotBeWrittenBackIsUsedAndKept) {
    const std::vector<uint8_t> file = cipherOf("{\"id\":\"dev-1\",\"s\":\"\\ud800\"}");
    writeFile(file);
    {
        RegistryAccessor accessor;
        EXPECT_EQ(accessor.getRegistry().getString("id"), "dev-1");
        accessor.getRegistry()["k"] = JSON(1);
    }
    EXPECT_EQ(log_.count("Registry file holds text that cannot be written back: Text is not UTF-8"), 1u);
    EXPECT_EQ(readFile(), file);
    EXPECT_FALSE(exists(RegistryAccessor::CORRUPT_FILE_NAME));
}

TEST(RegistryKey, SettingParsing) {
    std::vector<uint8_t> key;
    ASSERT_TRUE(util::detail::registryKeyFromSetting(nullptr, key));
    EXPECT_EQ(key.size(), 32u);
    const std::vector<uint8_t> builtIn = key;
    ASSERT_TRUE(util::detail::registryKeyFromSetting("", key));
    EXPECT_EQ(key, builtIn);

    ASSERT_TRUE(util::detail::registryKeyFromSetting(TEST_KEY_HEX, key));
    EXPECT_EQ(key, testKey());
    const std::string lower = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    ASSERT_TRUE(util::detail::registryKeyFromSetting(lower.c_str(), key));
    EXPECT_EQ(key, testKey());

    for (const char* bad : {"00", "zz0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
                            "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F00"}) {
        std::vector<uint8_t> unchanged{1, 2, 3};
        EXPECT_FALSE(util::detail::registryKeyFromSetting(bad, unchanged)) << bad;
        EXPECT_EQ(unchanged, (std::vector<uint8_t>{1, 2, 3}));
    }
}
