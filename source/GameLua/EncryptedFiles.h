// The game's encrypted files: AES-256-CBC with a zero IV and PKCS#7 padding over
// save files in the application-data folder (Lua text) and over the bundle's
// archives (7z, zip or single LZMA file whose first entry is the Lua file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace io {
class InputStream;
}
class DecryptInputStream;
class EncryptOutputStream;

// The key is cut or zero-padded to 32 bytes. Encryption always succeeds for
// inputs below 2 GiB (an empty input gives one block of padding); output is
// resized to the result. Decryption fails (false) for an empty input, one that is
// not whole blocks, or padding that is not 1..16 bytes all holding their count.
bool aes256CbcEncrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
                      std::vector<uint8_t>& output);
bool aes256CbcDecrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
                      std::vector<uint8_t>& output);

// fileName is relative to the application-data folder. The caller takes the
// returned object's reference (hold it in lang::Ptr). Failures are
// io::IOException: of the file stream, or "Stream decryption failed".
DecryptInputStream* openEncryptedAppDataFile(const std::string& fileName, const std::vector<uint8_t>& key);

// The save is written when the stream is committed or released (see
// EncryptOutputStream); the key must outlive the stream.
EncryptOutputStream* createEncryptedAppDataFile(const std::string& fileName, const std::vector<uint8_t>& key);

// A new stream over entry 0 of the decrypted archive at path (below the bundle,
// or an absolute path inside it); the caller takes its reference. Throws
// io::IOException for a missing file, a failed decryption, an unrecognised or
// damaged archive, or an archive without entries.
io::InputStream* openEncryptedBundleFile(const std::string& path, const std::vector<uint8_t>& key);
