// Effect source loading and include expansion.
#include <gr/gles2/EffectSource.h>

#include <algorithm>
#include <cstring>

#include <gr/GraphicsException.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>
#include <io/readAllText.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

// Reads effect and shader text and replaces its include lines with the files they name.
// loadEffectSource puts the given lines in front of the file's text, and resolveIncludes then
// repeats findInclude and a replacement until no include line is left. A name is accepted once per
// expansion.
std::string readBundleText(const std::string& path) {
    io::BundleInputStream in(path);
    return io::readAllText(&in);
}

bool findInclude(const std::string& text, std::string& name, size_t& begin, size_t& end,
                 const std::string& path) {
    static const char KEY[] = "#include";
    // Limits the search to the text before the first NUL.
    const size_t length = std::min(text.size(), std::strlen(text.c_str()));
    const std::string::const_iterator textEnd = text.begin() + static_cast<long>(length);
    const std::string::const_iterator at = std::search(text.begin(), textEnd, KEY, KEY + 8);
    if (at == textEnd) return false;
    const size_t hash = static_cast<size_t>(at - text.begin());
    size_t lineEnd = hash + 8;
    while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '\r') ++lineEnd;
    const size_t open = text.find('"', hash + 8);
    const size_t close = open < lineEnd ? text.find('"', open + 1) : std::string::npos;
    // The quote searches can run past the line, so both results are checked against its end; npos
    // is larger than any line end and fails the same test.
    if (open >= lineEnd || close >= lineEnd)
        throw GraphicsException(lang::Format("File {0}: Malformed #include!", path));
    name.assign(text, open + 1, close - open - 1);
    begin = hash;
    end = lineEnd;
    return true;
}

void resolveIncludes(std::string& text, const std::string& path, const EffectFileReader& reader) {
    const io::PathName self(path);
    const io::PathName folder = self.getParent();
    std::vector<std::string> seen{self.getFileName()};
    std::string name;
    size_t begin = 0;
    size_t end = 0;
    while (findInclude(text, name, begin, end, path)) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            throw GraphicsException(lang::Format(
                "File {0} contains cyclic dependencies ({1}) which are not supported!", path, name));
        // Inserted text is searched too, and its includes also resolve against the folder of path,
        // not that of the included file. Recording the names makes a second include of the same
        // file fail even without a cycle.
        seen.push_back(name);
        const std::string included = reader(io::PathName(folder, io::PathName(name)).path);
        // The span stops before the line break, which therefore stays after the inserted text.
        text.replace(begin, end - begin, included);
    }
}

std::string loadEffectSource(const std::string& path, const std::vector<std::string>& lines,
                             const EffectFileReader& reader) {
    std::string prefix;
    for (const std::string& line : lines) {
        prefix += line;
        prefix += '\n';
    }
    std::string text = prefix + reader(path);
    resolveIncludes(text, path, reader);
    return text;
}

}  // namespace gles2
}  // namespace gr
