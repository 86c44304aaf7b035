// Effect files: the text from which an OpenGL ES 2 material is built. Tokens are
// words and the one-byte tokens # ; = { }; there are no comments or strings.
// Directives (#define, #pragma, #version, #ifdef, #else, #endif) select parts of
// the file and collect lines put in front of the GLSL sources of their scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gr/gles2/EffectSource.h>

namespace gr {

class Context;

namespace gles2 {

class GL_Shader;

// Reads, tokenizes and parses fileName into material, then names it. Parse
// failures (lang::Exception) clear the material's techniques and are rethrown as
// gr::GraphicsException "Error in effect: <file>\n\n<message>"; failures to read
// the effect file itself pass unchanged. context is not used.
void loadEffect(Context* context, const std::string& name, const std::string& fileName,
                GL_Shader* material, const EffectFileReader& reader = readBundleText);

// Appends the tokens of text (up to its first NUL; null appends nothing) and the
// line (1-based) on which each begins.
void tokenizeEffect(const char* text, std::vector<std::string>& tokens,
                    std::vector<uint32_t>& lines);

// Parses tokens into material: techniques, passes with compiled and linked GLSL
// programs, render states, shader properties. fileName resolves the sources.
void parseEffect(const std::string& fileName, const std::vector<std::string>& tokens,
                 const std::vector<uint32_t>& lines, GL_Shader* material,
                 const EffectFileReader& reader = readBundleText);

}  // namespace gles2
}  // namespace gr
