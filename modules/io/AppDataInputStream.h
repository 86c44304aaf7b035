// Reads a file of the application-data folder; the path is relative to it (one
// leading "/" is ignored). Name and failures are those of io::FileInputStream on
// the absolute path.
#pragma once

#include <io/FileInputStream.h>

namespace io {

class AppDataInputStream : public InputStream {
public:
    explicit AppDataInputStream(const std::string& path);
    ~AppDataInputStream() override;
};

}  // namespace io
