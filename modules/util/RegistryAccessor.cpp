// util::RegistryAccessor: the lock and nesting count, loading and saving the
// encrypted file. A file that exists but cannot be used is never overwritten:
// content that does not decrypt or parse is moved aside first, and a file that
// cannot be read at all blocks saving until a later load succeeds.
#include <util/RegistryAccessor.h>

#include <util/AesCipher.h>
#include <util/detail/RegistryKey.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AppFolders.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/readAllBytes.h>
#include <lang/Log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace util {

namespace {

const char* const SOURCE = "util/source/RegistryAccessor";

struct State {
    std::recursive_mutex lock;
    // Guarded by lock, like the fields below.
    JSON registry;
    int nesting = 0;
    // The compact text of the tree the file holds (as last loaded or saved), so
    // that an accessor that changed nothing does not rewrite the file. Unset
    // while the file does not hold the tree (missing, empty, moved aside, a
    // failed save): the next save then writes it.
    bool fileHoldsTree = false;
    std::string savedText;
    // The file exists but could neither be read nor moved aside: a save would
    // destroy it, so saving is refused until the next load.
    bool saveBlocked = false;
};

// Created on first use and never destroyed, so accessors in other static
// destructors still find it.
State& state() {
    static State* s = new State();
    return *s;
}

enum class Decrypted { TEXT, EMPTY_INPUT, EMPTY_TEXT, FAILED };

Decrypted decryptText(const std::vector<uint8_t>& cipher, std::string& text) {
    std::vector<uint8_t> key = detail::registryKey();
    AesCipher aes(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_ISO10126);
    detail::wipeBytes(key);
    if (cipher.empty()) return Decrypted::EMPTY_INPUT;
    std::vector<uint8_t> plain;
    if (!aes.decrypt(cipher, plain)) {
        lang::log::log("", SOURCE, "decrypt", __LINE__, lang::log::ERROR,
                       "Decrypting Registry failed (file or data corrupted?)");
        return Decrypted::FAILED;
    }
    text.assign(plain.begin(), plain.end());
    return text.empty() ? Decrypted::EMPTY_TEXT : Decrypted::TEXT;
}

std::vector<uint8_t> encryptText(const std::string& text) {
    const std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> key = detail::registryKey();
    AesCipher aes(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_ISO10126);
    detail::wipeBytes(key);
    std::vector<uint8_t> cipher;
    aes.encrypt(plain, cipher);
    return cipher;
}

std::string registryPath() { return io::PathName(io::getAppDataPath(), RegistryAccessor::FILE_NAME).path; }

bool mayExist(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Renames the unusable file to the first free corrupt-file name (the last one is
// replaced when all ten are taken). False when the rename failed.
bool moveAside(const std::string& path) {
    const std::string base = io::PathName(io::getAppDataPath(), RegistryAccessor::CORRUPT_FILE_NAME).path;
    std::string target = base;
    for (int n = 1; n <= 9 && mayExist(target); ++n) target = base + "." + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                       "Registry file %s could not be moved aside (%s); it is kept and will not be overwritten",
                       path.c_str(), std::strerror(errno));
        return false;
    }
    lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                   "Unusable registry file moved to %s", target.c_str());
    return true;
}

}  // namespace

RegistryAccessor::RegistryAccessor() {
    State& s = state();
    s.lock.lock();
    try {
        if (s.nesting++ == 0) {
            s.registry = JSON(JSON::Type::Object);
            readRegistryFromFile();
        }
    } catch (...) {
        --s.nesting;
        s.lock.unlock();
        throw;
    }
}

RegistryAccessor::~RegistryAccessor() {
    State& s = state();
    try {
        saveRegistryToFile();
    } catch (...) {
        lang::ignoreException();
    }
    --s.nesting;
    s.lock.unlock();
}

JSON& RegistryAccessor::getRegistry() { return state().registry; }

std::vector<uint8_t> RegistryAccessor::encrypt(const JSON& value) { return encryptText(value.toString(false)); }

JSON RegistryAccessor::decrypt(const std::vector<uint8_t>& cipher) {
    std::string text;
    if (decryptText(cipher, text) != Decrypted::TEXT) return JSON();
    return JSON::parse(text);
}

void RegistryAccessor::readRegistryFromFile() {
    State& s = state();
    s.saveBlocked = false;
    s.fileHoldsTree = false;
    s.savedText.clear();
    std::string path;
    std::vector<uint8_t> bytes;
    try {
        path = registryPath();
        io::AppDataInputStream in(FILE_NAME);
        bytes = io::readAllBytes(&in);
    } catch (const std::exception& e) {
        lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                       "Registry load failed because the file seems to be corrupted: %s", e.what());
        // A missing file is a fresh installation; anything else may hold data.
        if (path.empty() || mayExist(path)) {
            s.saveBlocked = true;
            lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                           "Registry file %s cannot be read; it will not be overwritten", path.c_str());
        }
        return;
    }
    try {
        std::string text;
        switch (decryptText(bytes, text)) {
            case Decrypted::EMPTY_INPUT: s.registry = JSON(); return;
            case Decrypted::FAILED:
            case Decrypted::EMPTY_TEXT:
                s.registry = JSON();
                s.saveBlocked = !moveAside(path);
                return;
            case Decrypted::TEXT:
                s.registry = JSON::parse(text);
                try {
                    s.savedText = s.registry.toString(false);
                    s.fileHoldsTree = true;
                } catch (const JSON::NotUTF8& e) {
                    // Readable but not writable (text that is not UTF-8, e.g. a lone
                    // surrogate escape): the tree is used and the file kept, since
                    // each save of this tree is refused.
                    lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                                   "Registry file holds text that cannot be written back: %s", e.what());
                }
                return;
        }
    } catch (const std::exception& e) {
        lang::log::log("", SOURCE, "readRegistryFromFile", __LINE__, lang::log::ERROR,
                       "Registry load failed because the file seems to be corrupted: %s", e.what());
        s.registry = JSON(JSON::Type::Object);
        s.saveBlocked = !moveAside(path);
    }
}

void RegistryAccessor::saveRegistryToFile() {
    State& s = state();
    try {
        if (s.saveBlocked)
            throw io::IOException(lang::Format("the existing file {0} could not be loaded and is kept", registryPath()));
        std::string text = s.registry.toString(false);
        if (s.fileHoldsTree && text == s.savedText) return;
        const std::vector<uint8_t> cipher = encryptText(text);
        if (cipher.empty()) return;
        s.fileHoldsTree = false;  // until the new file is in place
        io::AppDataOutputStream out(FILE_NAME, true);
        out.write(cipher.data(), cipher.size());
        if (!out.finish()) throw io::IOException(lang::Format("{0} was not replaced", out.name()));
        s.savedText = std::move(text);
        s.fileHoldsTree = true;
    } catch (const std::exception& e) {
        lang::log::log("", SOURCE, "saveRegistryToFile", __LINE__, lang::log::ERROR,
                       "Registry flush to the file system failed: %s", e.what());
    }
}

}  // namespace util
