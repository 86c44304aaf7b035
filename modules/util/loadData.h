// Loads a whole data file into memory in one call, optionally decrypting it
// (AES-CBC, zero IV, PKCS#7) and unpacking the first entry of the archive it holds
// (7z, zip or the single-file LZMA container).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace io {
class InputStream;
}

namespace util {

// The stream's available bytes, then decrypted with key when given (its length
// chooses AES-128/192/256), then replaced by entry 0 of the archive they form when
// unzip is set. Throws lang::Exception for a key of a wrong length, io::IOException
// "Failed to decrypt {0}" ({0} the stream's name) when the data do not decrypt
// (partial block, bad padding), and the archive's io::IOException otherwise.
std::vector<uint8_t> loadData(io::InputStream& in, const std::optional<std::vector<uint8_t>>& key, bool unzip);

}  // namespace util
