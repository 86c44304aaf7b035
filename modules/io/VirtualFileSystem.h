// Turns a location (a plain path or scheme:path) into an open input stream.
// Schemes: appdata, bundle, cache, file; http(s) and vfs are recognised and, with
// no file system and no links configured, refused. "vfs" paths (and scheme-less
// paths beginning with "/") go through a table of links that may also ask for the
// file to be decrypted and for its archive's first entry to be served.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <io/InputStream.h>

namespace io {

class FileSystem;

class VirtualFileSystem {
public:
    enum Scheme {
        SCHEME_APPDATA = 0,
        SCHEME_BUNDLE = 1,
        SCHEME_CACHE = 2,
        SCHEME_FILE = 3,
        SCHEME_HTTP = 4,  // "http" and "https"
        SCHEME_VFS = 5,
        SCHEME_NONE = 6,  // a location without a scheme, in link resolution
    };

    struct Link {
        std::string target;        // replaces the matched prefix
        std::vector<uint8_t> key;  // AES key of the linked files; empty for none
        bool archive = false;      // serve the first entry of the file's archive
    };

    struct OpenOptions {
        std::vector<uint8_t> key;
        bool archive = false;
    };

    struct Resolved {
        int scheme;
        std::string path;
    };

    // Resolves links, then the scheme, and opens the file; decrypts it (AES-CBC,
    // PKCS#7) when a link gave a key and serves its archive's first entry when a
    // link asked for it, as memory streams named location. Throws io::IOException
    // for the resolution failures below, "VirtualFileSystem: Failed to decrypt {0}",
    // and whatever the file system or archive throws.
    static lang::Ptr<InputStream> openInputStream(const std::string& location, int defaultScheme);

    // {scheme, path}. Throws io::IOException "VirtualFileSystem: Invalid scheme
    // '{0}' in URI: {1}" and "VirtualFileSystem: Non-HTTP path has a query or
    // fragment ({0})". http(s) keeps the whole location as its path.
    static Resolved resolve(const std::string& location, int defaultScheme);

    // The location with every "vfs" link replaced (longest prefix ending at a path
    // boundary, recursively); the last link applied fills options. Throws
    // "VirtualFileSystem: No links matching path {0}", and "VirtualFileSystem: Too
    // many links resolving {0}" after 32 links (a cycle).
    static std::string resolveLinks(const std::string& location, OpenOptions* options);

    // Clears options' archive flag or key when the extension sets are not empty
    // and hold neither location's extension (from its last ".") nor "*".
    static void applyExtensionRules(OpenOptions* options, const std::string& location);

    // Throws "VirtualFileSystem: No implementation for scheme {0}" for a scheme
    // without a file system (http, vfs, ...).
    static FileSystem* getFileSystem(int scheme);

    // "appdata", ..., "http", "vfs", "<invalid>" for SCHEME_NONE, "#<n>" otherwise.
    static std::string getSchemeName(int scheme);

    // Configuration, for start-up only (the tables are read without locks). The
    // engine itself adds no links and no extension rules.
    static void addLink(const std::string& prefix, const Link& link);
    static void addArchiveExtension(const std::string& extension);     // ".zip" or "*"
    static void addDecryptionExtension(const std::string& extension);  // ".dat" or "*"
    static void clearLinksAndRules();
};

}  // namespace io
