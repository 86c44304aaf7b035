// Fuzz target of the include expander: the input is the main text, optionally
// followed by further files, each introduced by a line "@@ <name>", all in the
// folder "fx/". Expansion ends in a text or an exception, never a hang: each
// include name is accepted once per expansion.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "effect_fuzz_files.h"

#include <gr/gles2/EffectSource.h>
#include <lang/Exception.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> files = splitEffectFiles(input, "fx/main.fx");
    const gr::gles2::EffectFileReader reader = effectFileReader(files);
    try {
        const std::string text = gr::gles2::loadEffectSource("fx/main.fx", {"#define A"}, reader);
        // The result holds no include line any more.
        std::string found;
        size_t begin = 0, end = 0;
        if (gr::gles2::findInclude(text, found, begin, end, "fx/main.fx")) __builtin_trap();
    } catch (const lang::Exception&) {
    }
    return 0;
}
