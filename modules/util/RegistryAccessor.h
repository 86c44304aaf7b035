// The engine's small persistent key-value store: one process-wide util::JSON tree
// kept in the encrypted file "tesslo.registry" of the application-data folder.
// Access only through a RegistryAccessor on the stack: while it lives its thread
// holds the registry's recursive lock; the outermost accessor of a thread reloads
// the tree from the file, and every accessor saves the whole tree when it ends
// if it differs from what the file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <util/JSON.h>

namespace util {

class RegistryAccessor {
public:
    static constexpr const char* FILE_NAME = "tesslo.registry";
    // Where an existing file that cannot be decrypted or parsed is moved before
    // anything is saved (".1" to ".9" appended when that name is taken).
    static constexpr const char* CORRUPT_FILE_NAME = "tesslo.registry.corrupt";

    // Locks (blocking while another thread holds an accessor); the outermost
    // accessor of this thread loads the file. Load failures are logged, not thrown.
    RegistryAccessor();
    // Saves the file unless the tree is the one last loaded or saved, then
    // unlocks. Nothing escapes.
    ~RegistryAccessor();
    RegistryAccessor(const RegistryAccessor&) = delete;
    RegistryAccessor& operator=(const RegistryAccessor&) = delete;

    // The process-wide tree; use the reference only while this accessor lives.
    JSON& getRegistry();

    // The file's format: AES-256-CBC (zero vector, ISO 10126 padding) of the compact
    // JSON text, under the registry key. decrypt gives Null when decryption fails
    // (logged) or the text is empty, and throws JSON::ParseError for bad text.
    static std::vector<uint8_t> encrypt(const JSON& value);
    static JSON decrypt(const std::vector<uint8_t>& cipher);

private:
    void readRegistryFromFile();
    void saveRegistryToFile();
};

}  // namespace util
