// The keychain stand-in: generic-password items (service, account, data,
// accessibility, access group) in the file "keychain/keychain.dat" of the
// application-data folder (folder mode 0700, file mode 0600), encrypted with
// util::AesCipher under the key of the setting
// PLUMORA_KEYCHAIN_KEY (64 hexadecimal digits; a built-in key otherwise). Calls
// answer the platform's status codes. Any thread (one lock).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Keychain {
public:
    static constexpr const char* FOLDER_NAME = "keychain";
    static constexpr const char* FILE_NAME = "keychain/keychain.dat";
    static constexpr const char* KEY_VARIABLE = "PLUMORA_KEYCHAIN_KEY";
    static constexpr const char* ACCESSIBLE_WHEN_UNLOCKED = "WhenUnlocked";
    // The application-identifier prefix of every item's access group.
    static constexpr const char* APP_ID_PREFIX = "LOCAL";

    enum Status { SUCCESS = 0, DUPLICATE_ITEM = -25299, ITEM_NOT_FOUND = -25300, IO_ERROR = -36 };

    struct Item {
        std::string service;
        std::string account;
        std::string data;  // bytes
        std::string accessible;
        std::string accessGroup;
    };

    static Keychain& shared();

    // Adds an item; DUPLICATE_ITEM when (service, account) exists. The access group
    // becomes APP_ID_PREFIX + "." + service.
    int add(const Item& item);
    // The item of (service, account), or ITEM_NOT_FOUND.
    int find(const std::string& service, const std::string& account, Item* out);
    int update(const std::string& service, const std::string& account, const std::string& data,
               const std::string& accessible);
    int remove(const std::string& service, const std::string& account);

    // Tests: the next call answers status (without acting); 0 clears it.
    void failNextCall(int status);
    // Forgets what is in memory; the next call reads the file of the current
    // application-data folder.
    void reset();

    // The file's content: encrypt the items' JSON, and decrypt and check it;
    // decode throws lang::Exception for anything that is not such a file.
    static std::vector<uint8_t> encode(const std::vector<Item>& items);
    static std::vector<Item> decode(const std::vector<uint8_t>& bytes);
    // The decrypted text's items; throws lang::Exception when it is not the JSON
    // object of an "items" array of five hexadecimal string fields each.
    static std::vector<Item> parseItems(const std::string& text);

private:
    Keychain() = default;
    int begin();  // under lock_: the failure to answer, or loads; SUCCESS to go on
    int save();
    std::vector<Item>::iterator locate(const std::string& service, const std::string& account);

    std::mutex lock_;
    bool loaded_ = false;
    bool saveBlocked_ = false;  // the file could not be read: never overwrite it
    int nextFailure_ = 0;
    std::vector<Item> items_;
};

}  // namespace platform
