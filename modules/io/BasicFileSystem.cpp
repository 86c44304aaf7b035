/*
 * Carries out file operations on paths through POSIX calls and reports failures as
 * io::IOException, with fail() and fail2() adding errno and its text. isFile() and isDirectory()
 * rest on getFileMode(), where 0 stands for a missing entry. Folder copies list one level with
 * enumerate() and recurse, while enumerate() walks breadth-first over a queue of pending folders.
 * No state is kept between calls, so the tree may change between a check and the call that relies
 * on it.
 */
#include <io/BasicFileSystem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>

namespace io {

namespace {

// "... {0} ... {1} ({2})" with the path, errno and the system's text.
[[noreturn]] void fail(const char* text, const std::string& path, int err) {
    // err is a parameter because building the message may itself change errno; callers read it
    // right after the failed call.
    throw IOException(lang::Format(text, path, err, std::strerror(err)));
}

// "... {0} ... {1} ... {2} ({3})" with both paths, errno and the system's text.
[[noreturn]] void fail2(const char* text, const std::string& a, const std::string& b, int err) {
    throw IOException(lang::Format(text, a, b, err, std::strerror(err)));
}

const char* const RENAME_FAILED = "Failed to rename '{0}' to '{1}' with errno {2} ({3})";
const char* const COPY_FAILED = "Failed to copy '{0}' to '{1}' with errno {2} ({3})";

// Closes a descriptor on every way out of a scope.
struct Fd {
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

struct stat statOrThrow(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) fail("Failed to stat file '{0}' with errno {1} ({2})", path, errno);
    return st;
}

// An empty parent means the path has no folder part, so nothing is created.
void makeParent(const std::string& path) {
    PathName parent = PathName(path).getParent();
    if (parent.path[0] != '\0' && !BasicFileSystem::isDirectory(parent.path)) {
        BasicFileSystem::createDirectory(parent.path, true);
    }
}

void copyFile(const std::string& from, const std::string& to) {
    Fd in(::open(from.c_str(), O_RDONLY));
    if (in.fd < 0) fail("Failed to open file '{0}' with errno {1} ({2})", from, errno);
    struct stat st;
    if (::fstat(in.fd, &st) != 0) fail("Failed to get file information for '{0}' with errno {1} ({2})", from, errno);
    // Copying a file onto itself: opening it with O_TRUNC would destroy it, and
    // the content is already in place.
    struct stat dst;
    // Device and inode are compared rather than names, so a hard link or a symbolic link to the
    // source is recognised too.
    if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) return;

    // The source's permission bits count only when the target is created, and the umask still
    // trims them; an existing target keeps its own mode.
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, st.st_mode & 07777));
    if (out.fd < 0) fail("Failed to open file '{0}' with errno {1} ({2})", to, errno);
    // Chunks until the end of the source: a source that shrinks or grows while
    // being copied ends the loop, and no file is held in memory at once.
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            fail2(COPY_FAILED, from, to, errno);
        }
        // write() may take only part of the data. If 65536 bytes were read and 4096 written, the
        // next call starts at buffer + 4096 with 61440 left.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out.fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                fail2(COPY_FAILED, from, to, errno);
            }
            done += put;
        }
    }
    // Closed by hand because close() can report a delayed write error, which the destructor would
    // swallow. The descriptor is then set to -1 on both ways out, so that ~Fd() does not close a
    // number that may already belong to another file.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        fail2(COPY_FAILED, from, to, errno);
    }
    out.fd = -1;
}

// Callback for nftw(): std::remove handles files and empty folders alike, and a nonzero result
// stops the walk and becomes nftw()'s own result.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// Splits a pattern at "/": empty pieces are dropped except the last one, which is
// always a component; an empty pattern has none.
std::vector<std::string> patternComponents(const std::string& pattern) {
    std::vector<std::string> parts;
    if (pattern.empty()) return parts;
    size_t i = 0;
    for (;;) {
        size_t j = pattern.find('/', i);
        if (j == std::string::npos) {
            parts.push_back(pattern.substr(i));
            return parts;
        }
        if (j > i) parts.push_back(pattern.substr(i, j - i));
        i = j + 1;
    }
}

// A folder waiting to be listed: rel is its path below the root, empty for the root itself, and
// level is the index of the pattern component its entries are matched against. handle stays null
// until the folder reaches the front of the queue.
struct PendingFolder {
    DIR* handle = nullptr;
    std::string rel;
    size_t level = 0;
};

// Closes the handles still open when the walk ends, by an exception or not.
struct FolderQueue {
    ~FolderQueue() {
        for (PendingFolder& f : queue) {
            if (f.handle) closedir(f.handle);
        }
    }
    std::deque<PendingFolder> queue;
};

}  // namespace

lang::Ptr<InputStream> BasicFileSystem::openInputStream(const std::string& path) {
    return new FileInputStream(path);
}

lang::Ptr<OutputStream> BasicFileSystem::createOutputStream(const std::string& path, bool createParents) {
    if (createParents) makeParent(path);
    return new FileOutputStream(path);
}

lang::Ptr<MemoryMappedFile> BasicFileSystem::openMemoryMappedFile(const std::string& path) {
    return new MemoryMappedFile(path);
}

// Any failure of access() gives false, even one for which isFile() would throw.
bool BasicFileSystem::exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

uint16_t BasicFileSystem::getFileMode(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file is an answer, not an error: mode 0 matches no file type, so isFile() and
        // isDirectory() return false. Other errors, such as a folder that may not be searched,
        // throw.
        if (errno == ENOENT) return 0;
        fail("call to stat({0}) failed with errno {1} ({2})", path, errno);
    }
    return static_cast<uint16_t>(st.st_mode);
}

bool BasicFileSystem::isFile(const std::string& path) { return S_ISREG(getFileMode(path)); }

bool BasicFileSystem::isDirectory(const std::string& path) { return S_ISDIR(getFileMode(path)); }

int64_t BasicFileSystem::getSize(const std::string& path) { return statOrThrow(path).st_size; }

int64_t BasicFileSystem::getCreationTime(const std::string& path) {
    // struct stat has no creation time on Linux, so a file that exists reports 0.
    if (::access(path.c_str(), F_OK) != 0) throw IOException(lang::Format("File does not exist: '{0}'", path));
    return 0;
}

int64_t BasicFileSystem::getLastAccessTime(const std::string& path) { return statOrThrow(path).st_atime; }

int64_t BasicFileSystem::getLastModifiedTime(const std::string& path) { return statOrThrow(path).st_mtime; }

void BasicFileSystem::touch(const std::string& path) {
    // A null time argument sets both access and modification time to now.
    if (::utime(path.c_str(), nullptr) == 0) return;
    if (errno != ENOENT) fail("utime() failed for file '{0}' with errno {1} ({2})", path, errno);
    // No O_TRUNC: if another process creates the file after utime() failed, its content survives.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) fail("open() failed for file '{0}' with errno {1} ({2})", path, errno);
    if (::close(fd) != 0) fail("close() failed for file '{0}' with errno {1} ({2})", path, errno);
}

void BasicFileSystem::copy(const std::string& from, const std::string& to, bool createParents) {
    if (createParents) makeParent(to);
    if (S_ISDIR(getFileMode(from))) {
        // The listing is complete, and its folder handle closed, before the first entry is copied,
        // so deep trees do not pile up open descriptors.
        for (const DirEntry& e : enumerate(from, "", 3, false)) {
            std::string name = PathName(e.path).getFileName();
            if (e.path.empty() || name == "." || name == "..") continue;
            // createParents is passed down because target folders are created only by
            // makeParent(); without it they must already exist.
            copy(from + "/" + e.path, to + "/" + e.path, createParents);
        }
        return;
    }
    copyFile(from, to);
}

void BasicFileSystem::move(const std::string& from, const std::string& to, bool) {
    // rename() replaces an existing file by itself, but it cannot replace a folder that has
    // content, hence the longer route below.
    if (!isDirectory(to)) {
        rename(from, to);
        return;
    }
    // The folder at to is set aside, not deleted, until the rename has succeeded.
    std::string aside;
    for (int i = 0;; ++i) {
        // The name is a sibling of the target, so setting it aside stays within one parent folder.
        // With process id 412, "saves" becomes "saves.replaced-412-0", or "-1" at the end if that
        // name is taken.
        aside = to + ".replaced-" + std::to_string(::getpid()) + "-" + std::to_string(i);
        if (!exists(aside)) break;
    }
    if (::rename(to.c_str(), aside.c_str()) != 0) fail2(RENAME_FAILED, from, to, errno);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // Saved first, since the rename that puts the old folder back may overwrite errno.
        int err = errno;
        ::rename(aside.c_str(), to.c_str());
        fail2(RENAME_FAILED, from, to, err);
    }
    // The move is already done here; an exception from this call means only that the old folder
    // was not fully deleted.
    remove(aside);
}

void BasicFileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail2(RENAME_FAILED, from, to, errno);
}

void BasicFileSystem::remove(const std::string& path) {
    struct stat st;
    const bool found = ::stat(path.c_str(), &st) == 0;
    int result;
    if (found && S_ISREG(st.st_mode)) {
        result = ::unlink(path.c_str());
    } else if (found && S_ISDIR(st.st_mode)) {
        // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
        // FTW_PHYS keeps the walk from following symbolic links, so what they point to is not
        // deleted. 64 limits the descriptors held open at once.
        result = ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    } else {
        // Entries that are neither regular files nor folders are reported like missing ones.
        errno = ENOENT;
        result = -1;
    }
    if (result != 0) fail("Failed to remove {0} with errno {1} ({2})", path, errno);
}

void BasicFileSystem::createDirectory(const std::string& path, bool recursive) {
    if (recursive) {
        PathName parent = PathName(path).getParent();
        struct stat st;
        // Recursion climbs until a parent exists or is empty, then folders are made on the way
        // back: for "a/b/c" with only "a" present, "a/b" comes first, then "a/b/c".
        if (parent.path[0] != '\0' && (::stat(parent.path, &st) != 0 || !S_ISDIR(st.st_mode))) {
            createDirectory(parent.path, true);
        }
    }
    // EEXIST is accepted, so repeating the call, or losing a race to another creator, does not
    // fail.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        fail("Failed to create directory {0} with errno {1} ({2})", path, errno);
    }
}

std::vector<DirEntry> BasicFileSystem::enumerate(const std::string& dir, const std::string& pattern, int typeMask,
                                                 bool recursive) {
    std::vector<DirEntry> result;
    const std::string root = PathName(dir).path;
    const std::vector<std::string> components = patternComponents(pattern);

    FolderQueue pending;
    pending.queue.push_back(PendingFolder());
    while (!pending.queue.empty()) {
        PendingFolder& folder = pending.queue.front();
        const std::string full = folder.rel.empty() ? root : root + "/" + folder.rel;
        if (!folder.handle) {
            folder.handle = opendir(full.c_str());
            if (!folder.handle) {
                // A folder that cannot be opened is skipped, so a missing root gives an empty
                // result instead of an exception. folder refers to the popped element and must not
                // be used after this.
                pending.queue.pop_front();
                continue;
            }
        }
        // readdir() returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        dirent* entry = readdir(folder.handle);
        if (!entry) {
            if (errno != 0) throw IOException("Call to readdir_r() failed");
            closedir(folder.handle);
            pending.queue.pop_front();
            continue;
        }
        const std::string name = entry->d_name;
        bool isDir = entry->d_type == DT_DIR;
        bool isReg = entry->d_type == DT_REG;
        // Some file systems do not supply the type, so it is looked up. An entry deleted meanwhile
        // has mode 0 and is skipped below.
        if (entry->d_type == DT_UNKNOWN) {
            uint16_t mode = getFileMode(full + "/" + name);
            isDir = S_ISDIR(mode);
            isReg = S_ISREG(mode);
        }
        if (!(isDir || isReg) || name == "." || name == "..") continue;

        std::string child = folder.rel.empty() ? name : folder.rel + "/" + name;
        const size_t level = folder.level;
        // Queued before the pattern test and at level 0, so the whole pattern starts afresh in
        // every subfolder, even one whose name does not match.
        if (recursive && isDir) pending.queue.push_back(PendingFolder{nullptr, child, 0});
        if (level < components.size() && fnmatch(components[level].c_str(), name.c_str(), FNM_PATHNAME) != 0) {
            continue;
        }
        if (components.empty() || level + 1 >= components.size()) {
            DirEntry::Type type = isDir ? DirEntry::TYPE_DIRECTORY : DirEntry::TYPE_FILE;
            if (typeMask & type) result.push_back(DirEntry{child, type});
        } else if (isDir) {
            pending.queue.push_back(PendingFolder{nullptr, child, level + 1});
        }
    }
    return result;
}

}  // namespace io
