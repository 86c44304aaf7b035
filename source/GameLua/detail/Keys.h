// The game's secrets: the bundle archives' key (a build input), the save files'
// key and the cloud client secret (settings read from the environment once, each
// with a built-in default). None of them is ever logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamelua {
namespace detail {

constexpr const char* SAVE_KEY_VARIABLE = "PLUMORA_SAVE_KEY";
constexpr const char* CLIENT_SECRET_VARIABLE = "PLUMORA_CLOUD_CLIENT_SECRET";

// Replaces key with the 32 bytes of PLUMORA_BUNDLE_KEY (generated at build time).
void writeBundleKey(std::vector<uint8_t>& key);

// Replaces key with the save files' 32 bytes: the setting's 64 hex digits, or the
// built-in key when the setting is unset, empty or malformed (then logged once,
// without its value).
void writeSaveFileKey(std::vector<uint8_t>& key);

// The key that text (64 hex digits) stands for; false (key unchanged) otherwise.
bool keyFromHex(const char* text, std::vector<uint8_t>& key);

// The 32-character cloud client secret: the setting when it has 32 letters and
// digits, else the built-in value.
std::string cloudClientSecret();

}  // namespace detail
}  // namespace gamelua
