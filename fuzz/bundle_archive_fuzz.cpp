// Fuzz target: the game's bundle archives. The input is read three ways: as an
// encrypted bundle file (fixed key: the build's default demo key), as the
// plain text of one (encrypted here, so the archive reader sees the bytes), and
// as a raw archive; each time entry 0 is opened as the game opens it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <GameLua/DecryptInputStream.h>
#include <GameLua/EncryptedFiles.h>
#include <io/ByteArrayInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

namespace {

const std::vector<uint8_t> KEY = {'D', 'E', 'M', 'O', '-', 'K', 'E', 'Y', '-', 'n', 'o', 't', '-', 'f', 'o', 'r',
                                  '-', 'r', 'e', 'l', 'e', 'a', 's', 'e', '-', 'b', 'u', 'i', 'l', 'd', 's', '.'};

void openEntryZero(io::InputStream* archiveBytes) {
    try {
        io::ZipFileInputStream archive(archiveBytes);
        lang::Ptr<io::ZipEntryInputStream> entry(archive.openEntry(0));
        (void)entry->available();
    } catch (const lang::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream encrypted(data, size);
    try {
        DecryptInputStream plain(&encrypted, KEY);
        openEntryZero(&plain);
    } catch (const lang::Exception&) {
    }

    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t> cipher;
    if (aes256CbcEncrypt(KEY, bytes, cipher)) {
        io::ByteArrayInputStream in(cipher.data(), cipher.size());
        DecryptInputStream plain(&in, KEY);  // always decrypts: the key is the one just used
        openEntryZero(&plain);
    }

    io::ByteArrayInputStream raw(data, size);
    openEntryZero(&raw);
    return 0;
}
