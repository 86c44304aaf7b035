// bundlepack: the command-line packer of the game's encrypted files.
//   bundlepack pack OUT FILE [FILE...]   bundle archive of the files (FILE first = entry 0),
//                                        entries named by the files' base names
//   bundlepack save OUT FILE             save file of FILE's Lua text (PLUMORA_SAVE_KEY)
//   bundlepack unpack FILE               entry 0 of a bundle archive, or else the Lua text
//                                        of a save file (PLUMORA_SAVE_KEY), to standard output
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "BundleWriter.h"

#include <GameLua/detail/Keys.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
}

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usage() {
    std::cerr << "usage: bundlepack pack OUT FILE [FILE...] | save OUT FILE | unpack FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    try {
        if (args[0] == "pack" && args.size() >= 3) {
            std::vector<bundlepack::Entry> entries;
            for (size_t i = 2; i < args.size(); ++i) entries.push_back({baseName(args[i]), readFile(args[i])});
            writeFile(args[1], bundlepack::packBundle(entries, bundlepack::bundleKey()));
        } else if (args[0] == "save" && args.size() == 3) {
            std::vector<uint8_t> key;
            gamelua::detail::writeSaveFileKey(key);
            writeFile(args[1], bundlepack::packSave(readFile(args[2]), key));
        } else if (args[0] == "unpack" && args.size() == 2) {
            const std::string text = readFile(args[1]);
            const std::vector<uint8_t> bytes(text.begin(), text.end());
            std::string unpacked;
            try {
                unpacked = bundlepack::unpackBundle(bytes, bundlepack::bundleKey());
            } catch (const std::exception&) {
                // Not a bundle archive under the bundle key: a save file under the save key.
                std::vector<uint8_t> key;
                gamelua::detail::writeSaveFileKey(key);
                unpacked = bundlepack::unpackSave(bytes, key);
            }
            std::cout << unpacked;
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "bundlepack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
