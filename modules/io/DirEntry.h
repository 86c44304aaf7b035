// One result of a folder enumeration.
#pragma once

#include <string>

namespace io {

struct DirEntry {
    // Also the bits of enumerate's type mask: 1 files, 2 folders, 3 both.
    enum Type { TYPE_FILE = 1, TYPE_DIRECTORY = 2 };

    std::string path;  // relative to the enumerated folder, components joined by "/"
    Type type = TYPE_FILE;
};

}  // namespace io
