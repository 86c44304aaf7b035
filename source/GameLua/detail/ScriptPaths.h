// The files that scripts name: names are kept below the folder they are read
// from or written to, so that no script reaches other folders.
#pragma once

#include <string>

namespace framework {
class App;
}

namespace gamelua {
namespace detail {

// name as a path below a folder: no empty, "." or ".." component, no "\\" and
// no leading "/".
bool isPlainRelativePath(const std::string& name);

// The path of the script-named file name in the app's resource folder; one
// leading "/" is ignored (a folder name left empty by the set-up). Throws
// io::IOException "Invalid file name {0}" for any other name that is not a plain
// relative path.
std::string resourceFileOf(const framework::App& app, const std::string& name);

}  // namespace detail
}  // namespace gamelua
