// A path value that joins, normalises ("\" to "/", "./" and "dir/../" removed) and
// splits a path into drive, folder, base name and extension. All texts live in one
// fixed buffer inside the object: building or copying a path name never allocates.
#pragma once

#include <cstddef>
#include <string>

namespace io {

class PathName {
public:
    static constexpr size_t BUFFER_SIZE = 1024;

    PathName();
    PathName(const char* path);
    PathName(const std::string& path);
    // The join of base and relative: one leading "/" or "\" of relative is dropped
    // when base is not empty, and a "/" is put between them when base lacks one.
    PathName(const std::string& base, const std::string& relative);
    PathName(const char* base, const char* relative);
    PathName(const PathName& base, const PathName& relative);
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);

    // The folder above the path: a final "/" is dropped, then the text from the last
    // "/" on. Empty when there is no "/".
    PathName getParent() const;
    // basename followed by extension.
    std::string getFileName() const;

    // Read-only views into the buffer, each NUL-terminated; empty texts all point
    // to one empty string. Throws io::IOException when the texts do not fit.
    char* path;       // the whole normalised path
    char* drive;      // up to and including the first ":" ("C:"), or empty
    char* dir;        // folder part up to and including the last "/", or empty
    char* basename;   // file name without extension
    char* extension;  // from the last "." of the file name, "." included, or empty

private:
    void parse(const char* base, size_t baseLen, const char* rel, size_t relLen, bool hasRel);
    char* allocate(size_t n, const char* base, size_t baseLen, const char* rel, size_t relLen, bool hasRel);
    void relocate(const PathName& other);

    size_t used_;
    char buffer_[BUFFER_SIZE];
};

}  // namespace io
