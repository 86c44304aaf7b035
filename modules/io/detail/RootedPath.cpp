/*
 * Joins paths to a folder and throws when the result leaves it. Both joinUnderRoot() and
 * checkUnderRoot() rely on climbsOut(), which works on the text alone and does not look at the
 * disk.
 */
#include <io/detail/RootedPath.h>

#include <io/IOException.h>
#include <io/PathName.h>

namespace io {
namespace detail {

namespace {

[[noreturn]] void outside(const std::string& path, const std::string& root) {
    throw IOException(lang::Format("Path '{0}' is outside of the folder {1}", path, root));
}

}  // namespace

// Empty and "." components keep the depth: "a/../b" goes 1, 0, 1 and stays inside, while
// "a/../../b" reaches -1.
bool climbsOut(const std::string& rel) {
    long depth = 0;
    size_t i = 0;
    while (i <= rel.size()) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        size_t n = j - i;
        if (n == 2 && rel.compare(i, 2, "..") == 0) {
            if (--depth < 0) return true;
        } else if (n && !(n == 1 && rel[i] == '.')) {
            ++depth;
        }
        i = j + 1;
    }
    return false;
}

std::string joinUnderRoot(const std::string& root, const std::string& path) {
    std::string rel = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    std::string result = PathName(root, rel).path;

    // The folder as the join spells it: "." and "./" vanish in normalisation.
    std::string prefix = PathName(root).path;
    if (prefix == ".") prefix.clear();
    // Without the slash, root "/data" would also accept "/database/x".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    if (result.compare(0, prefix.size(), prefix) != 0) outside(path, root);
    // An empty prefix matches every result, so a leading ".." is caught only here.
    if (climbsOut(result.substr(prefix.size()))) outside(path, root);
    return result;
}

const std::string& checkUnderRoot(const std::string& root, const std::string& path) {
    if (climbsOut(path.substr(root.size()))) outside(path, root);
    return path;
}

}  // namespace detail
}  // namespace io
