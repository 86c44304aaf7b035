// The registry file's 32-byte AES-256 key. A built-in value unless the setting
// (the environment variable below, read once at first use) gives 64 hexadecimal
// digits. The key never reaches a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {
namespace detail {

constexpr const char* REGISTRY_KEY_VARIABLE = "PLUMORA_REGISTRY_KEY";
constexpr size_t REGISTRY_KEY_SIZE = 32;

// The key a setting stands for: null or empty gives the built-in key. Returns
// false (key unchanged) for text that is not 64 hexadecimal digits.
bool registryKeyFromSetting(const char* setting, std::vector<uint8_t>& key);

// A fresh copy of the process's key; callers wipe it after use.
std::vector<uint8_t> registryKey();

// Zeros the bytes in a way the compiler keeps.
void wipeBytes(std::vector<uint8_t>& bytes);

}  // namespace detail
}  // namespace util
