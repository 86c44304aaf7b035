// In-memory loading of (encrypted, archived) data files.
#include <util/loadData.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/MemoryAliasInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllBytes.h>
#include <lang/Format.h>
#include <util/AesCipher.h>

#include <utility>

namespace util {

// One buffer passes through up to three stages: the stream's bytes, their decrypted form when a
// key is given, and the first archive entry when unzip is set. The decrypting and unpacking stages
// fill a vector of their own, which replaces the buffer only after success.
std::vector<uint8_t> loadData(io::InputStream& in, const std::optional<std::vector<uint8_t>>& key, bool unzip) {
    std::vector<uint8_t> data = io::readAllBytes(&in);
    if (key) {
        std::vector<uint8_t> plain;
        bool ok;
        {
            // Destroyed (its key copy wiped) before anything else happens.
            AesCipher cipher(*key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
            ok = cipher.decrypt(data, plain);
        }
        if (!ok) throw io::IOException(lang::Format("Failed to decrypt {0}", in.name()));
        data = std::move(plain);
    }
    if (unzip) {
        std::vector<uint8_t> entry;
        {
            io::MemoryAliasInputStream memory(data.data(), data.size(), std::string());
            io::ZipFileInputStream archive(&memory);
            lang::Ptr<io::ZipEntryInputStream> first = archive.openEntry(0);
            entry = io::readAllBytes(first.ptr());
        }
        // The streams above were built on data's own buffer, so it may be replaced only once the
        // inner block has destroyed them.
        data = std::move(entry);
    }
    return data;
}

}  // namespace util
