// Writes a file of the application-data folder through an
// io::AtomicFileOutputStream: the target is replaced whole, or not at all.
#pragma once

#include <string>

#include <io/AtomicFileOutputStream.h>

namespace io {

class AppDataOutputStream : public AtomicFileOutputStream {
public:
    // path is relative to the application-data folder (one leading "/" ignored);
    // a path that leaves the folder throws io::IOException. synchronize: flush and
    // fsync the temporary file before the rename and the folder after it, so that
    // after a power loss the target holds the old or the new content.
    explicit AppDataOutputStream(const std::string& path, bool synchronize = false);
};

}  // namespace io
