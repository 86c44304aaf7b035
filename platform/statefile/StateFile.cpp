// Loading and saving a stand-in's state file, with damaged files moved aside.
#include <statefile/StateFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <io/AppDataOutputStream.h>
#include <io/AppFolders.h>
#include <io/PathName.h>
#include <lang/Log.h>

namespace platform {
namespace {

// The file's bytes; 0 or the errno of the failure (EISDIR for a folder).
int readWhole(const std::string& path, std::string* out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    // Opening a folder read-only succeeds, so the type has to be checked here before reading.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else {
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                out->append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                // A read of zero bytes is the end of the file. An interrupted read (EINTR) matches
                // no branch and goes round the loop again.
                break;
            } else if (errno != EINTR) {
                error = errno;
                break;
            }
        }
    }
    ::close(fd);
    // The error was copied before the close, which could change errno. After a failed read, out
    // may hold the part read so far.
    return error;
}

bool mayExist(const std::string& path) {
    struct stat info;
    // A stat failure other than "not there" counts as existing, so a name that cannot be checked
    // is passed over rather than renamed onto.
    return ::stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

StateFile::StateFile(const std::string& name, const std::string& tag) : name_(name), tag_(tag) {}

std::string StateFile::path() const { return io::PathName(io::getAppDataPath(), name_).path; }

StateFile::LoadResult StateFile::load(const std::function<void(const std::string& bytes)>& parse) {
    // Each load decides afresh: a block set by an earlier load of this object ends here, and is
    // set again only if this one fails to read or move the file.
    saveBlocked_ = false;
    const std::string file = path();
    std::string bytes;
    const int error = readWhole(file, &bytes);
    // ENOTDIR means that a parent in the path is not a folder, so there is no file to protect and
    // saving stays allowed.
    if (error == ENOENT || error == ENOTDIR) return MISSING;
    if (error != 0) {
        // There is something we cannot read: keep it, and never write over it.
        saveBlocked_ = true;
        lang::log::log(tag_, __FILE__, "load", __LINE__, lang::log::ERROR,
                       "Cannot read %s (%s); it is kept and will not be overwritten", file.c_str(),
                       std::strerror(error));
        return DAMAGED;
    }
    // An empty file still goes to parse, which decides whether it is valid. Only exceptions
    // derived from std::exception count as damage; others pass through to the caller.
    try {
        parse(bytes);
        return LOADED;
    } catch (const std::exception& e) {
        lang::log::log(tag_, __FILE__, "load", __LINE__, lang::log::ERROR, "%s is damaged: %s", file.c_str(),
                       e.what());
    }
    const std::string base = file + ".damaged";
    std::string target = base;
    // With ".damaged" and ".damaged.1" taken, the loop stops at ".damaged.2". With all ten names
    // taken it ends on ".damaged.9", which the rename then replaces.
    for (int n = 1; n <= 9 && mayExist(target); ++n) target = base + "." + std::to_string(n);
    if (std::rename(file.c_str(), target.c_str()) != 0) {
        saveBlocked_ = true;
        lang::log::log(tag_, __FILE__, "load", __LINE__, lang::log::ERROR,
                       "%s could not be moved aside (%s); it is kept and will not be overwritten", file.c_str(),
                       std::strerror(errno));
    } else {
        lang::log::log(tag_, __FILE__, "load", __LINE__, lang::log::ERROR, "Damaged file moved to %s",
                       target.c_str());
    }
    // Returned whether or not the move worked; isSaveBlocked() tells the two cases apart.
    return DAMAGED;
}

bool StateFile::save(const std::string& bytes) {
    if (saveBlocked_) {
        lang::log::log(tag_, __FILE__, "save", __LINE__, lang::log::ERROR,
                       "Not saving %s: the file there could not be read or moved aside", path().c_str());
        return false;
    }
    try {
        io::AppDataOutputStream out(name_);
        out.write(bytes.data(), bytes.size());
        return out.finish();
    } catch (const std::exception& e) {
        lang::log::log(tag_, __FILE__, "save", __LINE__, lang::log::ERROR, "Saving %s failed: %s",
                       path().c_str(), e.what());
        return false;
    }
}

}  // namespace platform
