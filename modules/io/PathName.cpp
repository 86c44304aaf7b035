/*
 * Splits a path into drive, folder, base name and extension, all stored as C strings inside the
 * object's own buffer. Every constructor except the copy constructor goes through parse, which
 * joins, normalises and then cuts the text from left to right, taking space for each piece from
 * allocate. The pieces are copies, so a path needs about twice its length, and one shorter than
 * the buffer can still overflow it. The public pointers refer to that buffer, so copying an object
 * has to rebase them.
 */
#include <io/PathName.h>

#include <cstring>

#include <io/IOException.h>

namespace io {

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

// Joins as the parse's first step does; only used to build the overflow message.
std::string joined(const char* base, size_t baseLen, const char* rel, size_t relLen, bool hasRel) {
    std::string s(base, baseLen);
    if (hasRel) {
        if (baseLen && relLen && isSlash(rel[0])) {
            ++rel;
            --relLen;
        }
        if (baseLen && !isSlash(base[baseLen - 1])) s += '/';
        s.append(rel, relLen);
    }
    return s;
}

// Removes "./" and "dir/../" in one left-to-right scan; returns the new length.
size_t normalise(char* s, size_t len) {
    size_t p = 0;
    while (p + 1 < len) {
        if (s[p] == '.' && s[p + 1] == '/') {
            size_t start = 0;
            for (size_t q = p; q-- > 0;) {
                if (s[q] == '/') {
                    start = q + 1;
                    break;
                }
            }
            size_t end = p + 2;  // one past the deleted span
            // The extra byte moves the terminator along with the tail.
            std::memmove(s + start, s + end, len - end + 1);
            len -= end - start;
            p = start;
        } else if (s[p] == '.' && s[p + 1] == '.' && p + 2 < len && s[p + 2] == '/') {
            // Only a ".." that ends at a "/" names the parent: "file..txt" is a name.
            if (p == 0) break;  // a leading ".." cannot be resolved: keep the rest
            // Walks back to the second slash, the one in front of the parent folder, or to the
            // start if there is none. In "x/a/../b" the scan stands at 4, start becomes 2, and
            // removing "a/../" leaves "x/b".
            size_t start = 0;
            int slashes = 0;
            for (size_t q = p; q-- > 0;) {
                if (s[q] == '/' && ++slashes == 2) {
                    start = q + 1;
                    break;
                }
            }
            size_t end = p + 3;
            std::memmove(s + start, s + end, len - end + 1);
            len -= end - start;
            // Resumes at the cut, since the text moved there may begin with another "../":
            // "a/b/../../c" becomes "a/../c" and then "c".
            p = start;
        } else {
            ++p;
        }
    }
    return len;
}

}  // namespace

PathName::PathName() { parse("", 0, nullptr, 0, false); }

PathName::PathName(const char* path) {
    if (!path) path = "";
    parse(path, std::strlen(path), nullptr, 0, false);
}

PathName::PathName(const std::string& path) { parse(path.data(), path.size(), nullptr, 0, false); }

PathName::PathName(const std::string& base, const std::string& relative) {
    parse(base.data(), base.size(), relative.data(), relative.size(), true);
}

PathName::PathName(const char* base, const char* relative) {
    // A null base acts as an empty one, so the relative path stands alone with no slash added in
    // front.
    if (!base) base = "";
    if (!relative) relative = "";
    parse(base, std::strlen(base), relative, std::strlen(relative), true);
}

PathName::PathName(const PathName& base, const PathName& relative) {
    parse(base.path, std::strlen(base.path), relative.path, std::strlen(relative.path), true);
}

PathName::PathName(const PathName& other) { relocate(other); }

PathName& PathName::operator=(const PathName& other) {
    if (this != &other) relocate(other);
    return *this;
}

// Copies the used bytes and turns each pointer into the same offset within this buffer; copied as
// they are, the pointers would still refer to the other object.
void PathName::relocate(const PathName& other) {
    used_ = other.used_;
    std::memcpy(buffer_, other.buffer_, used_);
    path = buffer_ + (other.path - other.buffer_);
    drive = buffer_ + (other.drive - other.buffer_);
    dir = buffer_ + (other.dir - other.buffer_);
    basename = buffer_ + (other.basename - other.buffer_);
    extension = buffer_ + (other.extension - other.buffer_);
}

char* PathName::allocate(size_t n, const char* base, size_t baseLen, const char* rel, size_t relLen, bool hasRel) {
    // Comparing with the space left avoids a sum that could wrap. Everything but n serves only the
    // error message.
    if (n > BUFFER_SIZE - used_) {
        throw IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                       used_ + n, joined(base, baseLen, rel, relLen, hasRel)));
    }
    char* p = buffer_ + used_;
    // The zero fill supplies the terminator: callers ask for one byte more than they copy.
    std::memset(p, 0, n);
    used_ += n;
    return p;
}

void PathName::parse(const char* base, size_t baseLen, const char* rel, size_t relLen, bool hasRel) {
    used_ = 0;
    path = drive = dir = basename = extension = nullptr;
    // One shared empty string stands in for every piece the path lacks, so no public pointer is
    // left null.
    char* empty = allocate(1, base, baseLen, rel, relLen, hasRel);
    path = drive = dir = basename = extension = empty;

    // The two extra bytes are for the joining slash and the terminator: "data" and "img/a.png"
    // need 4 + 9 + 2 = 15.
    char* s = allocate(baseLen + relLen + 2, base, baseLen, rel, relLen, hasRel);

    // 1. Join.
    size_t len = 0;
    std::memcpy(s, base, baseLen);
    len = baseLen;
    if (hasRel) {
        if (baseLen && relLen && isSlash(rel[0])) {
            ++rel;
            --relLen;
        }
        // An empty relative part still gets the slash, so "data" joined with "" gives "data/".
        if (baseLen && !isSlash(base[baseLen - 1])) s[len++] = '/';
        std::memcpy(s + len, rel, relLen);
        len += relLen;
    }
    s[len] = '\0';

    // 2. Backslashes to slashes, 3. normalise.
    for (size_t i = 0; i < len; ++i) {
        if (s[i] == '\\') s[i] = '/';
    }
    len = normalise(s, len);
    path = s;

    // 4. Drive.
    const char* rest = s;
    if (const char* colon = static_cast<const char*>(std::memchr(s, ':', len))) {
        // Changed before the copy, so path and drive agree: "c:/a" gives path "C:/a" and drive
        // "C:".
        if (s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
        size_t n = static_cast<size_t>(colon - s) + 1;
        drive = allocate(n + 1, base, baseLen, rel, relLen, hasRel);
        std::memcpy(drive, s, n);
        rest = colon + 1;
    }
    size_t restLen = len - static_cast<size_t>(rest - s);

    // 5. Folder.
    const char* lastSlash = nullptr;
    for (size_t i = restLen; i-- > 0;) {
        if (rest[i] == '/') {
            lastSlash = rest + i;
            break;
        }
    }
    if (lastSlash) {
        // The folder keeps its closing slash, as the drive keeps its colon and the extension its
        // dot, so the four pieces in order spell the path again.
        size_t n = static_cast<size_t>(lastSlash - rest) + 1;
        dir = allocate(n + 1, base, baseLen, rel, relLen, hasRel);
        std::memcpy(dir, rest, n);
        restLen -= n;
        rest = lastSlash + 1;
    }

    // 6. Base name and extension.
    const char* dot = nullptr;
    // Only the last dot after the last slash counts: "a.tar.gz" splits into "a.tar" and ".gz",
    // while ".profile" has an empty base name and is all extension.
    for (size_t i = restLen; i-- > 0;) {
        if (rest[i] == '.') {
            dot = rest + i;
            break;
        }
    }
    size_t nameLen = dot ? static_cast<size_t>(dot - rest) : restLen;
    if (nameLen) {
        basename = allocate(nameLen + 1, base, baseLen, rel, relLen, hasRel);
        std::memcpy(basename, rest, nameLen);
    }
    if (dot) {
        size_t n = restLen - nameLen;
        extension = allocate(n + 1, base, baseLen, rel, relLen, hasRel);
        std::memcpy(extension, dot, n);
    }
}

PathName PathName::getParent() const {
    char copy[BUFFER_SIZE];
    size_t len = std::strlen(path);
    std::memcpy(copy, path, len + 1);
    // One closing slash goes first, otherwise the parent of "a/b/" would be "a/b" instead of "a".
    // A name without any slash has an empty parent.
    if (len && copy[len - 1] == '/') copy[--len] = '\0';
    char* slash = std::strrchr(copy, '/');
    if (slash) {
        *slash = '\0';
    } else {
        copy[0] = '\0';
    }
    return PathName(static_cast<const char*>(copy));
}

// Empty for a path that ends in a slash, since all of its text then lies in the drive and folder.
std::string PathName::getFileName() const { return std::string(basename) + extension; }

}  // namespace io
