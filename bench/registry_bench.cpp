// Cost of util::RegistryAccessor with a registry of a few KiB (ids, tokens, wallet,
// settings) in a temporary app-data folder: the outermost accessor (load, decrypt,
// parse; then encrypt and a synchronised save) and a nested one (only the save).
// The peer is the file work alone, as plain POSIX calls on the same bytes: read
// the file, then write a temporary file, fsync it and rename it over the target.
#include <BenchReport.h>

#include <io/AppFolders.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/registry_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        io::setAppDataPath(std::string(pattern) + "/");
        return std::string(pattern);
    }();
    return dir;
}

// Fills the registry once through the accessor, so the file holds real content.
const bool filled = [] {
    folder();
    util::RegistryAccessor accessor;
    util::JSON& r = accessor.getRegistry();
    r["installationId"] = util::JSON(std::string("5F0E6C1A-93B4-4C55-8D3E-0A7B1C2D3E4F"));
    r["session"]["token"] = util::JSON(std::string(180, 'T'));
    r["session"]["refresh"] = util::JSON(std::string(120, 'R'));
    r["session"]["expires"] = 1700003600;
    for (int i = 0; i < 40; ++i) {
        util::JSON& item = r["wallet"]["items"][static_cast<size_t>(i)];
        item["sku"] = util::JSON("item_" + std::to_string(i));
        item["count"] = i * 3;
    }
    for (int i = 0; i < 30; ++i) r["settings"]["option" + std::to_string(i)] = i % 2 == 0;
    return true;
}();

std::vector<char> readFile(const std::string& path) {
    std::vector<char> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    return bytes;
}

void writeFile(const std::string& path, const std::vector<char>& bytes) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) std::abort();
}

std::string registryPath() { return folder() + "/" + util::RegistryAccessor::FILE_NAME; }

void outermostOurs(benchmark::State& state) {
    for (auto _ : state) {
        util::RegistryAccessor accessor;
        benchmark::DoNotOptimize(accessor.getRegistry().size());
    }
}

void outermostPeer(benchmark::State& state) {
    const std::string path = registryPath();
    for (auto _ : state) writeFile(path, readFile(path));
}

void nestedOurs(benchmark::State& state) {
    util::RegistryAccessor outer;
    for (auto _ : state) {
        util::RegistryAccessor nested;
        benchmark::DoNotOptimize(nested.getRegistry().size());
    }
}

void nestedPeer(benchmark::State& state) {
    const std::string path = registryPath();
    const std::vector<char> bytes = readFile(path);
    for (auto _ : state) writeFile(path, bytes);
}

}  // namespace

BENCHMARK(outermostOurs)->Name("RegistryAccessor/outermost/ours");
BENCHMARK(outermostPeer)->Name("RegistryAccessor/outermost/peer");
BENCHMARK(nestedOurs)->Name("RegistryAccessor/nested/ours");
BENCHMARK(nestedPeer)->Name("RegistryAccessor/nested/peer");

int main(int argc, char** argv) {
    std::printf("registry file: %zu bytes\n", readFile(registryPath()).size());
    const int result = bench::runAll(argc, argv);
    const std::string dir = folder();
    std::remove(registryPath().c_str());
    ::rmdir(dir.c_str());
    return result;
}
