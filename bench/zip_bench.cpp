// Reading every entry of a ~20 MB zip (stored entries of random bytes, deflated
// entries of compressible bytes) from a file: io::ZipFileInputStream over an
// io::FileInputStream beside plain minizip calls on the same file (unzOpen64, one
// unzReadCurrentFile per entry into a buffer of its size). Both include opening
// the archive. The archive is written at start-up with minizip's zip API.
#include <BenchReport.h>

#include <io/FileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Ptr.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Content adds up to 40 x 256 KiB + 40 x 512 KiB = 30 MiB. The fill loop picks the kind by the
// parity of the index, so the two counts hold only while they are equal.
constexpr int STORED_ENTRIES = 40;       // 256 KiB of random bytes each
constexpr int DEFLATED_ENTRIES = 40;     // 512 KiB of 4-bit symbols each
constexpr size_t STORED_BYTES = 256u << 10;
constexpr size_t DEFLATED_BYTES = 512u << 10;

struct Archive {
    std::string path;
    size_t fileBytes = 0;
    size_t contentBytes = 0;

    Archive() {
        char pattern[] = "/tmp/zip_bench.XXXXXX";
        // mkstemp creates the file and reserves a unique name; the descriptor is closed because
        // minizip opens the archive by path.
        const int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        ::close(fd);
        path = pattern;
        zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        if (!zf) std::abort();
        // A fixed seed gives the same contents on every run, so results stay comparable.
        std::mt19937 random(42);
        for (int i = 0; i < STORED_ENTRIES + DEFLATED_ENTRIES; ++i) {
            const bool stored = i % 2 == 0;
            std::vector<uint8_t> bytes(stored ? STORED_BYTES : DEFLATED_BYTES);
            // The deflated bytes run from 0x40 to 0x4F, so each carries 4 random bits and deflate
            // can shrink them to about half; the full-range random bytes would not shrink.
            for (uint8_t& b : bytes) b = stored ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(0x40 | (random() & 15));
            const std::string name = (stored ? "raw/blob_" : "text/page_") + std::to_string(i) + ".bin";
            zip_fileinfo info = {};
            // Method 0 stores the bytes as they are. The || chain runs open, write and close in
            // that order and aborts at the first failure.
            if (zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION) != ZIP_OK ||
                zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
                zipCloseFileInZip(zf) != ZIP_OK)
                std::abort();
            contentBytes += bytes.size();
        }
        // Closing writes the central directory, so the size on disk is taken only afterwards.
        if (zipClose(zf, nullptr) != ZIP_OK) std::abort();
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        fileBytes = static_cast<size_t>(std::ftell(f));
        std::fclose(f);
    }
    ~Archive() { std::remove(path.c_str()); }
};

// Built on the first call and removed from disk at normal exit; both readers share the one file.
const Archive& archive() {
    static const Archive a;
    return a;
}

size_t readOurs(const std::string& path) {
    io::FileInputStream in(path);
    // The zip reads through a pointer to in, so in is declared first and destroyed last.
    io::ZipFileInputStream zip(&in);
    size_t total = 0;
    for (size_t i = 0; i < zip.names().size(); ++i) {
        lang::Ptr<io::ZipEntryInputStream> entry = zip.openEntry(i);
        total += entry->available();
        benchmark::DoNotOptimize(entry->data());
    }
    return total;
}

size_t readPeer(const std::string& path) {
    unzFile uf = unzOpen64(path.c_str());
    if (!uf) std::abort();
    size_t total = 0;
    // Any status but UNZ_OK ends the walk, an error as well as the end of the list; a walk cut
    // short shows up as a wrong total in readAllEntries.
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) std::abort();
        std::vector<uint8_t> bytes(info.uncompressed_size);
        if (unzOpenCurrentFile(uf) != UNZ_OK) std::abort();
        const int n = unzReadCurrentFile(uf, bytes.data(), static_cast<unsigned>(bytes.size()));
        // Closing a fully read entry also reports a CRC mismatch.
        if (n != static_cast<int>(bytes.size()) || unzCloseCurrentFile(uf) != UNZ_OK) std::abort();
        total += bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    unzClose(uf);
    return total;
}

void readAllEntries(benchmark::State& state, size_t (*reader)(const std::string&)) {
    const Archive& a = archive();
    for (auto _ : state) {
        if (reader(a.path) != a.contentBytes) state.SkipWithError("wrong content size");
    }
    // Throughput counts uncompressed bytes, not the bytes on disk.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.contentBytes));
}

// Initialised before main, which writes the archive ahead of any timing.
const bool announced = [] {
    std::printf("zip fixture: %zu bytes on disk, %zu bytes in %d entries\n", archive().fileBytes,
                archive().contentBytes, STORED_ENTRIES + DEFLATED_ENTRIES);
    return true;
}();

}  // namespace

// Wall-clock time, so waiting for file reads counts too.
BENCHMARK_CAPTURE(readAllEntries, ours, readOurs)->Name("ZipReadAllEntries/ours")->UseRealTime();
BENCHMARK_CAPTURE(readAllEntries, peer, readPeer)->Name("ZipReadAllEntries/peer")->UseRealTime();

PLUMORA_BENCH_MAIN()
