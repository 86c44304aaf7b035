// Reads a file of the application bundle; the path is relative to it (one leading
// "/" is ignored). Name and failures are those of io::FileInputStream on the
// absolute path.
#pragma once

#include <io/FileInputStream.h>

namespace io {

class BundleInputStream : public InputStream {
public:
    explicit BundleInputStream(const std::string& path);
    ~BundleInputStream() override;
};

}  // namespace io
