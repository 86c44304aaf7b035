// Reading effect files and GLSL sources from the bundle: directive lines put in
// front, #include lines expanded by textual insertion, every include name allowed
// once per expansion.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gr {
namespace gles2 {

// Reads a whole bundle file as text; throws io::IOException when it cannot. The
// default reads through io::BundleInputStream; tests and fuzzers pass their own.
using EffectFileReader = std::function<std::string(const std::string& path)>;
std::string readBundleText(const std::string& path);

// The file's text preceded by each line + "\n", includes expanded against path.
std::string loadEffectSource(const std::string& path, const std::vector<std::string>& lines,
                             const EffectFileReader& reader = readBundleText);

// Expands every include line of text in place, searching again from the start
// after each insertion. Names resolve against the folder of path. Throws
// gr::GraphicsException for a malformed include line or a name met twice (the
// file name of path counts as met).
void resolveIncludes(std::string& text, const std::string& path,
                     const EffectFileReader& reader = readBundleText);

// The first include line of text (which ends at its first NUL): its name and the
// span [begin, end) from "#" to the end of its line. false when there is none;
// name is written only on success. path names the text in the malformed-line
// message.
bool findInclude(const std::string& text, std::string& name, size_t& begin, size_t& end,
                 const std::string& path);

}  // namespace gles2
}  // namespace gr
