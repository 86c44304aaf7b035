/*
 * Packs entries into a deflated zip, encrypts it, and reverses both steps to get text back. The
 * zip library works on files, so an archive is built in a temporary file and read back into memory
 * before encryption. Saves take the shorter path: their text is encrypted directly, with no zip
 * around it. Packing and unpacking must use the same key, which callers pass in; bundleKey
 * supplies the engine's.
 */
#include "BundleWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include <zip.h>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/detail/Keys.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllText.h>
#include <lang/Ptr.h>

namespace bundlepack {

namespace {

// minizip writes files: a private temporary one, removed in every case.
struct TempFile {
    TempFile() {
        const char* dir = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the six X in place, so
        // path then holds the real name.
        path = std::string(dir && *dir ? dir : "/tmp") + "/bundlepack-XXXXXX";
        const int fd = mkstemp(&path[0]);
        if (fd < 0) throw std::runtime_error("cannot create a temporary file");
        ::close(fd);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

std::vector<uint8_t> zipArchive(const std::vector<Entry>& entries) {
    TempFile file;
    zipFile zip = zipOpen(file.path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create the zip archive");
    bool ok = true;
    for (const Entry& e : entries) {
        // The zeroed info carries no clock time, so the date stored for an entry doesn't depend on
        // when it is packed.
        zip_fileinfo info = {};
        // Once a step fails, ok short-circuits the remaining calls for this entry and those after
        // it.
        ok = ok && zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_BEST_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands first in the condition so that it runs even after a failure and releases the
    // handle. It also writes the central directory, so the file can be read only afterwards.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) throw std::runtime_error("cannot write the zip archive");
    std::ifstream in(file.path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> packBundle(const std::vector<Entry>& entries, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> out;
    if (!aes256CbcEncrypt(key, zipArchive(entries), out)) throw std::runtime_error("archive too large");
    return out;
}

std::vector<uint8_t> packSave(const std::string& text, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> out;
    if (!aes256CbcEncrypt(key, std::vector<uint8_t>(text.begin(), text.end()), out))
        throw std::runtime_error("save too large");
    return out;
}

std::string unpackBundle(const std::vector<uint8_t>& bundle, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> plain;
    if (!aes256CbcDecrypt(key, bundle, plain)) throw io::IOException(lang::Format("Stream decryption failed"));
    io::ByteArrayInputStream in(std::move(plain));
    // The archive reads from in through a plain pointer, so in is declared first and outlives it.
    io::ZipFileInputStream archive(&in);
    lang::Ptr<io::InputStream> entry(archive.openEntry(0));
    return io::readAllText(entry.ptr());
}

std::string unpackSave(const std::vector<uint8_t>& save, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> plain;
    if (!aes256CbcDecrypt(key, save, plain)) throw io::IOException(lang::Format("Stream decryption failed"));
    return std::string(plain.begin(), plain.end());
}

std::vector<uint8_t> bundleKey() {
    std::vector<uint8_t> key;
    gamelua::detail::writeBundleKey(key);
    return key;
}

}  // namespace bundlepack
