// The three file systems rooted at the application folders: each resolves its
// paths under its folder and calls io::BasicFileSystem or opens a file stream.
#include <io/AppDataFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/CacheFileSystem.h>

#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/AppFolders.h>
#include <io/BackupExclusion.h>
#include <io/BasicFileSystem.h>
#include <io/BundleInputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/detail/RootedPath.h>

namespace io {

namespace {

// abspath rule of the three file systems; emptyRootMessage is thrown for an empty root.
std::string rootedAbspath(const std::string& root, const std::string& path, const char* emptyRootMessage) {
    // This check has to come first: an empty root would count as a prefix of every path, and
    // root.back() below is undefined on an empty string.
    if (root.empty()) throw IOException(emptyRootMessage);
    // The path member points into the temporary PathName, so the text is copied into p before that
    // object dies at the end of the statement. Only the path is normalised here; root is compared
    // as given and matches only when it is already written with "/" and without "./" or "../"
    // steps.
    std::string p = PathName(path).path;
    // A root given without its final "/" ("/data/app") must not take "/data/appX/f"
    // as lying inside it: the match has to end at a folder boundary.
    const bool underRoot = p.compare(0, root.size(), root) == 0 &&
                           (root.back() == '/' || p.size() == root.size() || p[root.size()] == '/');
    // Here p already contains the root and must not be joined to it again. With root "/data/app",
    // the path "/data/app/f" comes this way, while "f" and "/data/appX/f" go to the join below.
    if (underRoot) return detail::checkUnderRoot(root, p);
    return detail::joinUnderRoot(root, p);
}

// Called by the cache methods that create or map a file or create a folder, before they touch the
// disk. The queries and openInputStream do not call it, so reading never brings the cache folder
// into being.
void ensureCacheFolder() {
    const std::string& cache = getCachePath();
    if (!BasicFileSystem::exists(cache)) BasicFileSystem::createDirectory(cache, true);
}

}  // namespace

// Application data.

std::string AppDataFileSystem::abspath(const std::string& path) {
    // An empty application data folder makes this throw, and with it the methods below that
    // resolve through abspath(), even queries such as exists(), which then throw instead of
    // returning false.
    return rootedAbspath(getAppDataPath(), path,
                         "AppDataFileSystem::abspath() not supported; application data is not accessible through "
                         "the file system");
}

lang::Ptr<InputStream> AppDataFileSystem::openInputStream(const std::string& path) {
    // The stream gets the path as the caller wrote it, not the result of abspath(), so the
    // exception for an empty folder is not raised at this point.
    return new AppDataInputStream(path);
}

// Parent folders are made here, before the stream is built, because the stream is handed only the
// path and not the createParents flag.
lang::Ptr<OutputStream> AppDataFileSystem::createOutputStream(const std::string& path, bool createParents) {
    if (createParents) {
        // Kept in a named variable because parent.path points into this object's own buffer and is
        // read twice below.
        PathName parent = PathName(path).getParent();
        // "a/b/c.txt" has the parent "a/b", but "c.txt" has an empty one: the file lies directly
        // in the root and no folder has to be made.
        if (parent.path[0] != '\0') {
            const std::string folder = abspath(parent.path);
            // The parent is resolved to its full path first, since BasicFileSystem knows nothing
            // of the application data root.
            if (!BasicFileSystem::isDirectory(folder)) BasicFileSystem::createDirectory(folder, true);
        }
    }
    return new AppDataOutputStream(path);
}

lang::Ptr<MemoryMappedFile> AppDataFileSystem::openMemoryMappedFile(const std::string& path) {
    // Mapping works on a full file path, so unlike openInputStream this goes through abspath() and
    // throws when there is no application data folder.
    return new MemoryMappedFile(abspath(path));
}

bool AppDataFileSystem::exists(const std::string& path) { return BasicFileSystem::exists(abspath(path)); }

void AppDataFileSystem::touch(const std::string& path) {
    BasicFileSystem::touch(detail::joinUnderRoot(getAppDataPath(), path));
}

void AppDataFileSystem::copy(const std::string& from, const std::string& to, bool createParents) {
    // Both ends are resolved before the copy starts, so a path that abspath() refuses leaves the
    // files untouched. Both also lie under the same root: this cannot copy to another file system.
    BasicFileSystem::copy(abspath(from), abspath(to), createParents);
}

void AppDataFileSystem::move(const std::string& from, const std::string& to, bool flag) {
    BasicFileSystem::move(abspath(from), abspath(to), flag);
}

void AppDataFileSystem::rename(const std::string& from, const std::string& to) {
    BasicFileSystem::rename(abspath(from), abspath(to));
}

void AppDataFileSystem::remove(const std::string& path) { BasicFileSystem::remove(abspath(path)); }

bool AppDataFileSystem::isFile(const std::string& path) { return BasicFileSystem::isFile(abspath(path)); }

bool AppDataFileSystem::isDirectory(const std::string& path) { return BasicFileSystem::isDirectory(abspath(path)); }

void AppDataFileSystem::createDirectory(const std::string& path, bool recursive) {
    // The recursive flag is passed on as it is; the root folder itself is not created separately,
    // as the cache version does.
    BasicFileSystem::createDirectory(abspath(path), recursive);
}

std::vector<DirEntry> AppDataFileSystem::enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                                   bool recursive) {
    // Only the folder is resolved; the pattern and type mask reach BasicFileSystem unchanged.
    return BasicFileSystem::enumerate(abspath(dir), pattern, typeMask, recursive);
}

// Bundle.

std::string BundleFileSystem::abspath(const std::string& path) {
    return rootedAbspath(getBundlePath(), path,
                         "BundleFileSystem::abspath() not supported; application bundle is not accessible through "
                         "the file system");
}

lang::Ptr<InputStream> BundleFileSystem::openInputStream(const std::string& path) {
    // As for application data, the stream receives the unresolved path, while the queries below
    // need the folder and throw when it is empty.
    return new BundleInputStream(path);
}

bool BundleFileSystem::exists(const std::string& path) { return BasicFileSystem::exists(abspath(path)); }

bool BundleFileSystem::isFile(const std::string& path) { return BasicFileSystem::isFile(abspath(path)); }

bool BundleFileSystem::isDirectory(const std::string& path) { return BasicFileSystem::isDirectory(abspath(path)); }

std::vector<DirEntry> BundleFileSystem::enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                                  bool recursive) {
    return BasicFileSystem::enumerate(abspath(dir), pattern, typeMask, recursive);
}

// Cache.

std::string CacheFileSystem::abspath(const std::string& path) {
    return rootedAbspath(getCachePath(), path, "CacheFileSystem::abspath() not supported; no cache folder");
}

lang::Ptr<InputStream> CacheFileSystem::openInputStream(const std::string& path) {
    // Unlike the other two file systems, the cache has no stream class of its own here: a plain
    // file stream is opened on the full path, so an empty cache path already throws in abspath().
    return new FileInputStream(abspath(path));
}

lang::Ptr<OutputStream> CacheFileSystem::createOutputStream(const std::string& path, bool createParents) {
    ensureCacheFolder();
    // Resolved once and kept, because the same full path is needed for the stream and for the
    // backup flag, which can only be set once the file exists.
    std::string abs = abspath(path);
    lang::Ptr<OutputStream> out = BasicFileSystem::createOutputStream(abs, createParents);
    setExcludeFromBackupFlag_iOS(abs, true);  // on failure out is released: the file is closed, stays on disk
    return out;
}

lang::Ptr<MemoryMappedFile> CacheFileSystem::openMemoryMappedFile(const std::string& path) {
    ensureCacheFolder();
    return new MemoryMappedFile(abspath(path));
}

bool CacheFileSystem::exists(const std::string& path) { return BasicFileSystem::exists(abspath(path)); }

int64_t CacheFileSystem::getSize(const std::string& path) { return BasicFileSystem::getSize(abspath(path)); }

int64_t CacheFileSystem::getCreationTime(const std::string& path) {
    return BasicFileSystem::getCreationTime(abspath(path));
}

int64_t CacheFileSystem::getLastAccessTime(const std::string& path) {
    return BasicFileSystem::getLastAccessTime(abspath(path));
}

int64_t CacheFileSystem::getLastModifiedTime(const std::string& path) {
    return BasicFileSystem::getLastModifiedTime(abspath(path));
}

void CacheFileSystem::touch(const std::string& path) { BasicFileSystem::touch(abspath(path)); }

void CacheFileSystem::copy(const std::string& from, const std::string& to, bool createParents) {
    BasicFileSystem::copy(abspath(from), abspath(to), createParents);
}

void CacheFileSystem::move(const std::string& from, const std::string& to, bool flag) {
    BasicFileSystem::move(abspath(from), abspath(to), flag);
}

void CacheFileSystem::rename(const std::string& from, const std::string& to) {
    BasicFileSystem::rename(abspath(from), abspath(to));
}

void CacheFileSystem::remove(const std::string& path) { BasicFileSystem::remove(abspath(path)); }

bool CacheFileSystem::isFile(const std::string& path) { return BasicFileSystem::isFile(abspath(path)); }

bool CacheFileSystem::isDirectory(const std::string& path) { return BasicFileSystem::isDirectory(abspath(path)); }

void CacheFileSystem::createDirectory(const std::string& path, bool recursive) {
    // With recursive false the folder above the new one must already be there, so the cache folder
    // is made first.
    ensureCacheFolder();
    BasicFileSystem::createDirectory(abspath(path), recursive);
}

std::vector<DirEntry> CacheFileSystem::enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                                 bool recursive) {
    return BasicFileSystem::enumerate(abspath(dir), pattern, typeMask, recursive);
}

}  // namespace io
