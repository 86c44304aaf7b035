// Writes what the game reads: zip archives (entry 0 first), encrypted bundle
// archives of them, and encrypted save files, all in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bundlepack {

struct Entry {
    std::string name;
    std::string data;
};

// A deflated zip of the entries in order. Throws std::runtime_error when the
// archive cannot be written.
std::vector<uint8_t> zipArchive(const std::vector<Entry>& entries);

// The bundle file of entries: AES-256-CBC (zero IV, PKCS#7) of their zip.
std::vector<uint8_t> packBundle(const std::vector<Entry>& entries, const std::vector<uint8_t>& key);

// A save file: the Lua text encrypted the same way.
std::vector<uint8_t> packSave(const std::string& text, const std::vector<uint8_t>& key);

// The inverse of packBundle for entry 0; throws io::IOException.
std::string unpackBundle(const std::vector<uint8_t>& bundle, const std::vector<uint8_t>& key);
// The inverse of packSave; throws io::IOException.
std::string unpackSave(const std::vector<uint8_t>& save, const std::vector<uint8_t>& key);

// The engine's bundle key (PLUMORA_BUNDLE_KEY).
std::vector<uint8_t> bundleKey();

}  // namespace bundlepack
