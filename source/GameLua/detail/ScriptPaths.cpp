/*
 * Checks script-given file names by splitting them at "/", then resolves accepted ones against the
 * app's resource folder. Nothing here touches the disk, so a well-formed name of an absent file
 * passes.
 */
#include <GameLua/detail/ScriptPaths.h>

#include <framework/App.h>
#include <io/IOException.h>
#include <lang/Format.h>

namespace gamelua {
namespace detail {

bool isPlainRelativePath(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The "<=" gives a trailing "/" one more round: "a/" yields "a", then an empty component, and
    // is refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string resourceFileOf(const framework::App& app, const std::string& name) {
    const std::string relative = !name.empty() && name[0] == '/' ? name.substr(1) : name;
    if (!isPlainRelativePath(relative)) throw io::IOException(lang::Format("Invalid file name {0}", name));
    return app.getResourcePath(relative);
}

}  // namespace detail
}  // namespace gamelua
