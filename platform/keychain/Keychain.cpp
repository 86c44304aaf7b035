// The keychain stand-in's items, file and key.
#include <keychain/Keychain.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AppFolders.h>
#include <io/PathName.h>
#include <io/readAllBytes.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <util/AesCipher.h>
#include <util/Base16.h>
#include <util/JSON.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Holds the items in memory and rewrites the whole encrypted file on every change. add, find,
// update and remove take lock_ and then call begin(), which answers a scripted failure or loads
// the file on first use. The changing calls edit items_, call save(), and undo the edit when the
// save fails, so memory does not run ahead of the file. Saving goes through toJson and AES to the
// stream, and loading goes back through decode and parseItems. A file that cannot be used is
// renamed, or, if that fails, saving stays blocked until reset().
const char* const TAG = "Keychain";

std::string filePath() { return io::PathName(io::getAppDataPath(), Keychain::FILE_NAME).path; }
std::string folderPath() { return io::PathName(io::getAppDataPath(), Keychain::FOLDER_NAME).path; }

void wipe(std::vector<uint8_t>& bytes) {
    // Writes through a volatile pointer may not be optimised away, as plain writes to memory about
    // to be freed could be.
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 32-byte key: the setting's, or the built-in one assembled byte by byte.
std::vector<uint8_t> fileKey() {
    std::vector<uint8_t> key;
    const char* setting = std::getenv(Keychain::KEY_VARIABLE);
    // The length is checked first, so the loop can read digits 0 to 63 without meeting the end of
    // the string.
    if (setting && std::strlen(setting) == 64) {
        for (size_t i = 0; i < 32; ++i) {
            // Two digits make one byte: "3f" gives hi 3 and lo 15, and 3 << 4 | 15 is 63.
            const int hi = hexDigit(setting[2 * i]), lo = hexDigit(setting[2 * i + 1]);
            // One bad digit drops the bytes gathered so far, so the size test after the loop fails
            // and the built-in key is used instead of a partial one.
            if (hi < 0 || lo < 0) {
                wipe(key);
                key.clear();
                break;
            }
            key.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        if (key.size() == 32) return key;
    }
    // An unset or empty setting falls back silently; only a setting with text in it that did not
    // give a key is reported.
    if (setting && *setting) {
        lang::log::log(TAG, __FILE__, "fileKey", __LINE__, lang::log::ERROR,
                       "%s is not 64 hexadecimal digits; the built-in keychain key is used", Keychain::KEY_VARIABLE);
    }
    const uint8_t parts[4][8] = {{0x3B, 0x91, 0x0E, 0xC7, 0x55, 0xA2, 0x6D, 0x18},
                                 {0xF4, 0x2A, 0x87, 0x39, 0xD0, 0x6B, 0xE1, 0x4C},
                                 {0x92, 0x07, 0xBE, 0x73, 0x1F, 0xC8, 0x5A, 0xE6},
                                 {0x0D, 0x64, 0xA9, 0x3E, 0xF7, 0x81, 0x2C, 0xB5}};
    // sizeof counts the whole table, 4 * 8 = 32 bytes, which is the key length AES-256 needs.
    key.assign(&parts[0][0], &parts[0][0] + sizeof parts);
    return key;
}

// Every field in hexadecimal, so that any bytes survive the JSON text.
util::JSON toJson(const std::vector<Keychain::Item>& items) {
    util::JSON::Array array;
    for (const auto& item : items) {
        util::JSON o(util::JSON::Type::Object);
        o["service"] = util::JSON(util::Base16::encode(item.service));
        o["account"] = util::JSON(util::Base16::encode(item.account));
        o["data"] = util::JSON(util::Base16::encode(item.data));
        o["accessible"] = util::JSON(util::Base16::encode(item.accessible));
        o["accessGroup"] = util::JSON(util::Base16::encode(item.accessGroup));
        array.push_back(std::move(o));
    }
    util::JSON root(util::JSON::Type::Object);
    root["items"] = util::JSON(std::move(array));
    return root;
}

}  // namespace

// The object is never deleted, so it can still be used while other static objects are being
// destroyed.
Keychain& Keychain::shared() {
    static Keychain* keychain = new Keychain();  // lives until exit
    return *keychain;
}

std::vector<uint8_t> Keychain::encode(const std::vector<Item>& items) {
    const std::string text = toJson(items).toString(false);
    std::vector<uint8_t> plain(text.begin(), text.end());
    std::vector<uint8_t> key = fileKey();
    util::AesCipher aes(key, util::AesCipher::KEY_LENGTH_256, util::AesCipher::PAD_MODE_PKCS7);
    wipe(key);
    std::vector<uint8_t> out;
    aes.encrypt(plain, out);
    wipe(plain);
    return out;
}

// Key, key length and padding must stay the same as in encode, or files already written can no
// longer be read.
std::vector<Keychain::Item> Keychain::decode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> key = fileKey();
    util::AesCipher aes(key, util::AesCipher::KEY_LENGTH_256, util::AesCipher::PAD_MODE_PKCS7);
    wipe(key);
    std::vector<uint8_t> plain;
    // A wrong key usually shows here as bad padding. If the padding happens to fit, the garbled
    // text still has to get through parseItems.
    if (bytes.empty() || !aes.decrypt(bytes, plain)) throw lang::Exception("The keychain file cannot be decrypted");
    const std::string text(plain.begin(), plain.end());
    wipe(plain);
    return parseItems(text);
}

// All or nothing: one missing or badly encoded field rejects the whole text, and no partial list
// is returned.
std::vector<Keychain::Item> Keychain::parseItems(const std::string& text) {
    std::vector<Item> items;
    try {
        const util::JSON root = util::JSON::parse(text);
        for (const util::JSON& o : root.getArray("items")) {
            Item item;
            item.service = util::Base16::decode(o.getString("service"));
            item.account = util::Base16::decode(o.getString("account"));
            item.data = util::Base16::decode(o.getString("data"));
            item.accessible = util::Base16::decode(o.getString("accessible"));
            item.accessGroup = util::Base16::decode(o.getString("accessGroup"));
            items.push_back(std::move(item));
        }
    } catch (const lang::Exception&) {
        throw lang::Exception("The keychain file is damaged");
    }
    return items;
}

int Keychain::begin() {
    // The scripted failure comes before loading, so the call that receives it neither reads the
    // file nor changes an item. It is cleared before returning, which limits it to one call.
    if (nextFailure_ != 0) {
        const int status = nextFailure_;
        nextFailure_ = 0;
        return status;
    }
    if (loaded_) return SUCCESS;
    // Set before the read, so a file that fails to load is not tried again on every call; only
    // reset() leads to another attempt.
    loaded_ = true;
    saveBlocked_ = false;
    items_.clear();
    const std::string path = filePath();
    struct stat info;
    // A missing file is a normal empty start. Any other stat failure goes on to the read, where an
    // exception is handled like damage.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return SUCCESS;
    try {
        io::AppDataInputStream in(FILE_NAME);
        items_ = decode(io::readAllBytes(&in));
    } catch (const std::exception& e) {
        items_.clear();
        const std::string aside = path + ".damaged";
        // Once renamed, the old content is out of the way and a later save can create a new file.
        // If the rename fails, the file still has its name, and saveBlocked_ makes save() refuse
        // to replace it.
        if (std::rename(path.c_str(), aside.c_str()) != 0) saveBlocked_ = true;
        lang::log::log(TAG, __FILE__, "load", __LINE__, lang::log::ERROR, "%s unusable (%s); %s", path.c_str(),
                       e.what(), saveBlocked_ ? "kept and not overwritten" : "moved aside");
    }
    // Damage is not reported to the caller, who sees an empty keychain: find answers
    // ITEM_NOT_FOUND.
    return SUCCESS;
}

int Keychain::save() {
    if (saveBlocked_) return IO_ERROR;
    const std::vector<uint8_t> bytes = encode(items_);
    try {
        // The private folder keeps the temporary file from other users too.
        const std::string folder = folderPath();
        // EEXIST is the usual case after the first save. A plain file of that name gives EEXIST
        // too; opening the stream below it then fails.
        if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return IO_ERROR;
        ::chmod(folder.c_str(), S_IRWXU);
        io::AppDataOutputStream out(FILE_NAME, true);
        out.write(bytes.data(), bytes.size());
        // Without this check add would keep an item in memory that may never have reached the
        // file.
        if (!out.finish()) return IO_ERROR;
    } catch (const std::exception& e) {
        lang::log::log(TAG, __FILE__, "save", __LINE__, lang::log::ERROR, "Keychain not saved: %s", e.what());
        return IO_ERROR;
    }
    ::chmod(filePath().c_str(), S_IRUSR | S_IWUSR);
    return SUCCESS;
}

// The iterator is good only until items_ next grows or shrinks, so callers use it under the same
// lock and before any such change.
std::vector<Keychain::Item>::iterator Keychain::locate(const std::string& service, const std::string& account) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->service == service && it->account == account) return it;
    return items_.end();
}

int Keychain::add(const Item& item) {
    std::lock_guard<std::mutex> guard(lock_);
    // SUCCESS is 0, so any other status from begin() goes straight back to the caller.
    if (int status = begin()) return status;
    if (locate(item.service, item.account) != items_.end()) return DUPLICATE_ITEM;
    Item stored = item;
    // Whatever access group the caller passed is replaced: service "svc" gives "LOCAL.svc".
    stored.accessGroup = std::string(APP_ID_PREFIX) + "." + item.service;
    items_.push_back(stored);
    const int status = save();
    // Under the lock the last element is still the one just pushed, so pop_back undoes exactly
    // this add.
    if (status != SUCCESS) items_.pop_back();
    return status;
}

int Keychain::find(const std::string& service, const std::string& account, Item* out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (int status = begin()) return status;
    auto it = locate(service, account);
    if (it == items_.end()) return ITEM_NOT_FOUND;
    // A null out turns the call into a test for existence.
    if (out) *out = *it;
    return SUCCESS;
}

int Keychain::update(const std::string& service, const std::string& account, const std::string& data,
                     const std::string& accessible) {
    std::lock_guard<std::mutex> guard(lock_);
    if (int status = begin()) return status;
    auto it = locate(service, account);
    if (it == items_.end()) return ITEM_NOT_FOUND;
    // Copied whole before the edit, so a failed save can put back both data and accessible. The
    // access group depends only on the service and needs no change here.
    const Item before = *it;
    it->data = data;
    it->accessible = accessible;
    const int status = save();
    if (status != SUCCESS) *locate(service, account) = before;
    return status;
}

int Keychain::remove(const std::string& service, const std::string& account) {
    std::lock_guard<std::mutex> guard(lock_);
    if (int status = begin()) return status;
    auto it = locate(service, account);
    if (it == items_.end()) return ITEM_NOT_FOUND;
    const Item before = *it;
    // erase invalidates the iterator, so the position is kept as an index. Removing the second of
    // three items gives at = 1, and inserting at index 1 after a failed save restores the order.
    const size_t at = static_cast<size_t>(it - items_.begin());
    items_.erase(it);
    const int status = save();
    if (status != SUCCESS) items_.insert(items_.begin() + static_cast<long>(at), before);
    return status;
}

void Keychain::failNextCall(int status) {
    std::lock_guard<std::mutex> guard(lock_);
    nextFailure_ = status;
}

// Touches memory only, never the file. A status set by failNextCall stays pending across a reset.
void Keychain::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    loaded_ = false;
    saveBlocked_ = false;
    items_.clear();
}

}  // namespace platform
