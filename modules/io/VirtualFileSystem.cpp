// Location resolution (schemes, links, extension rules) and opening.
#include <io/VirtualFileSystem.h>

#include <io/AppDataFileSystem.h>
#include <io/BasicFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/CacheFileSystem.h>
#include <io/FileSystemAdapter.h>
#include <io/IOException.h>
#include <io/MemoryInputStream.h>
#include <io/URI.h>
#include <io/ZipEntryInputStream.h>
#include <io/ZipFileInputStream.h>
#include <io/readAllBytes.h>
#include <lang/Format.h>
#include <lang/Strings.h>
#include <util/AesCipher.h>

#include <map>
#include <set>

namespace io {

namespace {

// Opens a location in stages: links are replaced until a location outside the link table remains,
// this is split into scheme and path, and the file system registered for the scheme opens the
// path. The last link applied decides whether the bytes are then decrypted and unpacked in memory,
// unless the extension rules switch that off. Links, rules and file systems sit in one
// process-wide table without locks, so configuring calls must not run beside an open.
constexpr int MAX_LINKS = 32;

// The keys are in lower case because resolve() lowers the scheme before the lookup.
const std::map<std::string, int>& schemeTable() {
    static const std::map<std::string, int> table = {
        {"appdata", VirtualFileSystem::SCHEME_APPDATA}, {"bundle", VirtualFileSystem::SCHEME_BUNDLE},
        {"cache", VirtualFileSystem::SCHEME_CACHE},     {"file", VirtualFileSystem::SCHEME_FILE},
        {"http", VirtualFileSystem::SCHEME_HTTP},       {"https", VirtualFileSystem::SCHEME_HTTP},
        {"vfs", VirtualFileSystem::SCHEME_VFS},
    };
    return table;
}

// Process-wide configuration, set at start-up and read without locks afterwards.
struct Tables {
    std::map<std::string, VirtualFileSystem::Link> links;
    std::set<std::string> archiveExtensions;
    std::set<std::string> decryptionExtensions;
    std::map<int, FileSystem*> registry;

    // The registry holds bare pointers, so the adapters are statics: finished before the table is,
    // they are also destroyed after it.
    Tables() {
        static FileSystemAdapter<AppDataFileSystem> appData;
        static FileSystemAdapter<BundleFileSystem> bundle;
        static FileSystemAdapter<CacheFileSystem> cache;
        static FileSystemAdapter<BasicFileSystem> plain;
        registry = {{VirtualFileSystem::SCHEME_APPDATA, &appData},
                    {VirtualFileSystem::SCHEME_BUNDLE, &bundle},
                    {VirtualFileSystem::SCHEME_CACHE, &cache},
                    {VirtualFileSystem::SCHEME_FILE, &plain}};
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

// Calls itself on each replaced location. With "/assets" linked to "bundle:data", "/assets/a.txt"
// becomes "bundle:data/a.txt", which the next call returns because its scheme is not vfs.
std::string resolveLinks(const std::string& location, VirtualFileSystem::OpenOptions* options, int depth) {
    // Depth starts at 0, so 32 replacements pass and the 33rd throws. Without the limit, two links
    // pointing at each other would recurse until the stack ran out.
    if (depth > MAX_LINKS) {
        throw IOException(lang::Format("VirtualFileSystem: Too many links resolving {0}", location));
    }
    VirtualFileSystem::Resolved r = VirtualFileSystem::resolve(location, VirtualFileSystem::SCHEME_NONE);
    const std::map<std::string, VirtualFileSystem::Link>& links = tables().links;
    if (r.scheme != VirtualFileSystem::SCHEME_VFS) {
        // A relative location goes through the "/" link, if there is one. The test of the first
        // character keeps out "//a", for which resolve() also reports no scheme.
        if (r.scheme == VirtualFileSystem::SCHEME_NONE && (location.empty() || location[0] != '/')) {
            auto root = links.find("/");
            if (root != links.end()) {
                if (options) {
                    options->key = root->second.key;
                    options->archive = root->second.archive;
                }
                // Nothing is put between the two texts, so the target brings its own separator:
                // "bundle:assets/" and "a.png" give "bundle:assets/a.png".
                return root->second.target + location;
            }
        }
        return location;
    }
    const std::string& q = r.path;
    const VirtualFileSystem::Link* best = nullptr;
    size_t bestLength = 0;
    for (const auto& entry : links) {
        const std::string& k = entry.first;
        if (q.compare(0, k.size(), k) != 0) continue;
        // The prefix must end at a folder boundary: "/data" takes "/data" and "/data/x" but not
        // "/database".
        if (q.size() != k.size() && q[k.size()] != '/') continue;
        // The test for no match yet lets an empty prefix, of length 0, win when nothing longer
        // fits.
        if (!best || k.size() > bestLength) {
            best = &entry.second;
            bestLength = k.size();
        }
    }
    if (!best) throw IOException(lang::Format("VirtualFileSystem: No links matching path {0}", q));
    // Replaces what an earlier link in the chain set; keys and archive flags are not merged.
    if (options) {
        options->key = best->key;
        options->archive = best->archive;
    }
    return resolveLinks(best->target + q.substr(bestLength), options, depth + 1);
}

}  // namespace

VirtualFileSystem::Resolved VirtualFileSystem::resolve(const std::string& location, int defaultScheme) {
    URI uri(location);
    std::string s = lang::toLower(uri.scheme);
    std::string p = uri.schemeSpecificPart;
    if (p.compare(0, 2, "//") == 0) p.erase(0, 2);
    if (s.empty()) {
        if (p.empty() || p[0] != '/') return {defaultScheme, p};
        s = "vfs";
    }
    auto found = schemeTable().find(s);
    if (found == schemeTable().end()) {
        throw IOException(lang::Format("VirtualFileSystem: Invalid scheme '{0}' in URI: {1}", s, location));
    }
    // Returned before the check below, since web addresses may carry a query or fragment.
    if (found->second == SCHEME_HTTP) return {SCHEME_HTTP, location};
    if (!uri.query.empty() || !uri.fragment.empty()) {
        throw IOException(lang::Format("VirtualFileSystem: Non-HTTP path has a query or fragment ({0})", location));
    }
    return {found->second, p};
}

std::string VirtualFileSystem::resolveLinks(const std::string& location, OpenOptions* options) {
    // The io:: prefix is needed: inside the class the plain name finds only this two-argument
    // member.
    return io::resolveLinks(location, options, 0);
}

void VirtualFileSystem::applyExtensionRules(OpenOptions* options, const std::string& location) {
    size_t dot = location.rfind('.');
    if (dot == std::string::npos) return;
    const std::string extension = location.substr(dot);
    auto excluded = [&](const std::set<std::string>& set) {
        // An empty set means no rule, so the link's choice stands. The comparison is
        // case-sensitive and includes the ".".
        return !set.empty() && !set.count(extension) && !set.count("*");
    };
    if (excluded(tables().archiveExtensions)) options->archive = false;
    if (excluded(tables().decryptionExtensions)) options->key.clear();
}

FileSystem* VirtualFileSystem::getFileSystem(int scheme) {
    const std::map<int, FileSystem*>& registry = tables().registry;
    auto found = registry.find(scheme);
    if (found == registry.end()) {
        throw IOException(lang::Format("VirtualFileSystem: No implementation for scheme {0}", getSchemeName(scheme)));
    }
    return found->second;
}

std::string VirtualFileSystem::getSchemeName(int scheme) {
    // Indexed by the Scheme values, so the order must follow the enum, with SCHEME_NONE last.
    static const char* const NAMES[] = {"appdata", "bundle", "cache", "file", "http", "vfs", "<invalid>"};
    if (scheme >= 0 && scheme <= SCHEME_NONE) return NAMES[scheme];
    return "#" + std::to_string(scheme);
}

lang::Ptr<InputStream> VirtualFileSystem::openInputStream(const std::string& location, int defaultScheme) {
    OpenOptions options;
    const std::string resolved = resolveLinks(location, &options);
    const Resolved r = resolve(resolved, defaultScheme);
    // The rules judge the location the caller gave, not the one the links led to.
    applyExtensionRules(&options, location);

    lang::Ptr<InputStream> stream = getFileSystem(r.scheme)->openInputStream(r.path);
    if (options.key.empty() && !options.archive) return stream;

    // Decryption comes before unpacking, so a file with both options is an encrypted archive.
    if (!options.key.empty()) {
        std::vector<uint8_t> data = readAllBytes(stream.ptr());
        lang::Ptr<MemoryInputStream> plain = new MemoryInputStream(0, location);
        bool ok;
        {
            util::AesCipher cipher(options.key, util::AesCipher::KEY_LENGTH_FROM_KEY, util::AesCipher::PAD_MODE_PKCS7);
            ok = cipher.decrypt(data, plain->bytes());
        }
        if (!ok) throw IOException(lang::Format("VirtualFileSystem: Failed to decrypt {0}", location));
        // Set after decrypting, when the final address and size of the bytes are known.
        plain->setData(plain->bytes().data(), plain->bytes().size());
        stream = plain;
    }
    if (options.archive) {
        lang::Ptr<MemoryInputStream> content;
        {
            // The archive reads through a bare pointer to stream, so this block ends its life
            // before the old stream is replaced below.
            ZipFileInputStream archive(stream.ptr());
            lang::Ptr<ZipEntryInputStream> entry = archive.openEntry(0);
            content = new MemoryInputStream(entry->available(), location);
            // Cuts the buffer down to the number of bytes the read returned.
            content->bytes().resize(entry->read(content->bytes().data(), content->bytes().size()));
            content->setData(content->bytes().data(), content->bytes().size());
        }
        stream = content;
    }
    return stream;
}

void VirtualFileSystem::addLink(const std::string& prefix, const Link& link) { tables().links[prefix] = link; }

// The first extension added turns the rule on: from then on, locations with an unlisted extension
// are no longer unpacked.
void VirtualFileSystem::addArchiveExtension(const std::string& extension) {
    tables().archiveExtensions.insert(extension);
}

void VirtualFileSystem::addDecryptionExtension(const std::string& extension) {
    tables().decryptionExtensions.insert(extension);
}

// The file systems stay registered, as only the Tables constructor enters them.
void VirtualFileSystem::clearLinksAndRules() {
    tables().links.clear();
    tables().archiveExtensions.clear();
    tables().decryptionExtensions.clear();
}

}  // namespace io
