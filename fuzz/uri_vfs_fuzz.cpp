// Fuzz target: io::URI parsing and the virtual file system's resolution (scheme,
// links, extension rules) of any location text; nothing is opened. Byte 0 is the
// default scheme (also values outside the enumeration), the rest the location. A
// fixed link table with nested prefixes, a key, an archive flag and a cycle is
// installed once.
#include <io/IOException.h>
#include <io/URI.h>
#include <io/VirtualFileSystem.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void installLinks() {
    using VFS = io::VirtualFileSystem;
    VFS::Link data;
    data.target = "bundle://data";
    VFS::addLink("data", data);
    VFS::Link packed;
    packed.target = "appdata:/packs";
    packed.key.assign(16, 0x5A);
    packed.archive = true;
    VFS::addLink("data/packed", packed);
    VFS::Link loop;
    loop.target = "vfs://loop";
    VFS::addLink("loop", loop);
    VFS::Link hop;
    hop.target = "vfs://data/hop";
    VFS::addLink("hop", hop);
    VFS::addArchiveExtension(".zip");
    VFS::addDecryptionExtension(".dat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (installLinks(), true);
    (void)installed;
    if (size < 1) return 0;
    const int defaultScheme = data[0] % 9;
    const std::string location(reinterpret_cast<const char*>(data + 1), size - 1);

    // The parts put together again give the text: [scheme ":"] part ["#" fragment].
    const io::URI uri(location);
    const size_t colon = location.find_first_of(":/");
    const bool hasScheme = colon != std::string::npos && location[colon] == ':';
    const size_t rest = hasScheme ? colon + 1 : 0;
    const bool hasFragment = location.find('#', rest) != std::string::npos;
    std::string joined = hasScheme ? uri.scheme + ":" : std::string();
    joined += uri.schemeSpecificPart;
    if (hasFragment) joined += "#" + uri.fragment;
    if (joined != location || uri.text != location) std::abort();

    try {
        const io::VirtualFileSystem::Resolved r = io::VirtualFileSystem::resolve(location, defaultScheme);
        if (r.scheme != defaultScheme && (r.scheme < 0 || r.scheme > io::VirtualFileSystem::SCHEME_VFS)) std::abort();
        (void)io::VirtualFileSystem::getSchemeName(r.scheme);
    } catch (const io::IOException&) {
    }
    try {
        io::VirtualFileSystem::OpenOptions options;
        const std::string linked = io::VirtualFileSystem::resolveLinks(location, &options);
        io::VirtualFileSystem::applyExtensionRules(&options, location);
        (void)io::VirtualFileSystem::resolve(linked, defaultScheme);
    } catch (const io::IOException&) {
    }
    return 0;
}
