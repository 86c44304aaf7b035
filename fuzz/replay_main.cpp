// Replays a fuzz target without libFuzzer: every file of the seed folder given on
// the command line (missing folder: no seeds), then deterministic mutations of each
// seed (truncations, bit flips, byte runs) and of a few synthetic inputs. Any
// sanitizer report or crash fails the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void runOne(const Bytes& b) { LLVMFuzzerTestOneInput(b.empty() ? nullptr : b.data(), b.size()); }

std::vector<Bytes> loadSeeds(const char* dir) {
    std::vector<Bytes> seeds;
    DIR* d = opendir(dir);
    if (!d) return seeds;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string(dir) + "/" + e->d_name, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    closedir(d);
    return seeds;
}

uint32_t next(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Bytes> seeds;
    for (int i = 1; i < argc; ++i) {
        auto more = loadSeeds(argv[i]);
        seeds.insert(seeds.end(), more.begin(), more.end());
    }
    seeds.push_back({});
    seeds.push_back(Bytes(64, 0));
    seeds.push_back(Bytes(64, 0xff));
    uint32_t state = 0x9e3779b9u;
    size_t runs = 0;
    for (const Bytes& seed : seeds) {
        runOne(seed);
        ++runs;
        for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 16) {
            runOne(Bytes(seed.begin(), seed.begin() + static_cast<long>(cut)));
            ++runs;
        }
        for (int m = 0; m < 200; ++m) {
            Bytes b = seed;
            if (b.empty()) b.resize(1 + next(state) % 256);
            int edits = 1 + static_cast<int>(next(state) % 8);
            for (int k = 0; k < edits; ++k) {
                size_t at = next(state) % b.size();
                switch (next(state) % 3) {
                    case 0: b[at] ^= static_cast<uint8_t>(1u << (next(state) % 8)); break;
                    case 1: b[at] = static_cast<uint8_t>(next(state)); break;
                    default: b[at] = (next(state) & 1) ? 0xff : 0x00; break;
                }
            }
            runOne(b);
            ++runs;
        }
    }
    std::printf("replayed %zu inputs from %zu seeds\n", runs, seeds.size());
    return 0;
}
