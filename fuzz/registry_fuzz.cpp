// Fuzz target: the registry file loader. Byte 0 picks the path (ASCII '0'..'3'):
//   0  the rest is the file's ciphertext, through RegistryAccessor::decrypt
//      (decryption, the padding check, then the JSON reader);
//   1  the rest is encrypted under the registry key first, so that the reader
//      sees it as the file's plaintext;
//   2  the rest is written as the registry file of a private app-data folder and
//      loaded by an accessor (unusable files are moved aside, the tree is saved);
//   3  as 2, encrypted first, and the loaded tree must equal the parsed text.
// Whatever loads is a fixed point of the writer and reader (fuzz/json_fixed_point.h)
// unless its text is not UTF-8; such a tree is not saved, and the file it came
// from stays as it was.
// Seeds are text: a digit followed by JSON or junk.
#include "json_fixed_point.h"

#include <io/AppFolders.h>
#include <util/AesCipher.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <util/detail/RegistryKey.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> sealed(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> key = util::detail::registryKey();
    std::vector<uint8_t> out;
    util::AesCipher(key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_ISO10126).encrypt(plain, out);
    util::detail::wipeBytes(key);
    return out;
}

void removeFiles();

// A private folder, made on first use and removed at exit.
const std::string& folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/registry_fuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        io::setAppDataPath(std::string(pattern) + "/");
        return std::string(pattern);
    }();
    static const bool cleanup = (std::atexit([] {
                                     removeFiles();
                                     rmdir(folder().c_str());
                                 }) == 0);
    (void)cleanup;
    return dir;
}

void removeFiles() {
    const std::string base = folder() + "/" + util::RegistryAccessor::FILE_NAME;
    std::remove(base.c_str());
    const std::string corrupt = folder() + "/" + util::RegistryAccessor::CORRUPT_FILE_NAME;
    std::remove(corrupt.c_str());
    for (int n = 1; n <= 9; ++n) std::remove((corrupt + "." + std::to_string(n)).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    const std::vector<uint8_t> rest(data + 1, data + size);
    const std::vector<uint8_t> bytes = (mode == 1 || mode == 3) ? sealed(rest) : rest;

    if (mode < 2) {
        try {
            const util::JSON value = util::RegistryAccessor::decrypt(bytes);
            if (!fuzzjson::checkFixedPoint(value)) return 0;
            // Whatever loads is saved in the same format and loads again.
            const std::vector<uint8_t> cipher = util::RegistryAccessor::encrypt(value);
            const util::JSON again = util::RegistryAccessor::decrypt(cipher);
            if (!fuzzjson::sameShape(again, value) || again.toString() != value.toString()) std::abort();
        } catch (const util::JSON::ParseError&) {
        }
        return 0;
    }

    removeFiles();
    {
        std::ofstream file(folder() + "/" + util::RegistryAccessor::FILE_NAME, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    util::JSON expected(util::JSON::Type::Object);
    bool parsed = false;
    if (mode == 3 && !rest.empty()) {
        try {
            expected = util::JSON::parse(std::string(rest.begin(), rest.end()));
            parsed = true;
        } catch (const util::JSON::ParseError&) {
        }
    }
    {
        util::RegistryAccessor accessor;
        if (mode == 3 && !rest.empty() && accessor.getRegistry() != expected) std::abort();
        // A nested accessor neither reloads nor loses the tree.
        util::RegistryAccessor nested;
        if (parsed && nested.getRegistry() != expected) std::abort();
    }
    if (parsed) {
        const std::string path = folder() + "/" + util::RegistryAccessor::FILE_NAME;
        std::ifstream file(path, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (fuzzjson::checkFixedPoint(expected)) {
            // Saved (or left as it was) and loaded again: the same tree.
            util::RegistryAccessor reloaded;
            if (reloaded.getRegistry().toString() != expected.toString()) std::abort();
        } else if (now != std::string(bytes.begin(), bytes.end())) {
            std::abort();  // a tree the writer refuses never replaces its file
        }
    }
    return 0;
}
