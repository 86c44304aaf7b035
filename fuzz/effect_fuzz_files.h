// Input layout shared by the effect fuzz targets: the first file's text, then
// further files, each introduced by a line "@@ <name>", all in the folder "fx/";
// and the effect-file reader over the split files.
#pragma once

#include <map>
#include <string>

#include <gr/gles2/EffectSource.h>
#include <io/IOException.h>

inline std::map<std::string, std::string> splitEffectFiles(const std::string& input, const std::string& firstName) {
    std::map<std::string, std::string> files;
    std::string name = firstName;
    size_t pos = 0;
    for (;;) {
        const size_t mark = input.find("\n@@ ", pos);
        files[name] = input.substr(pos, mark == std::string::npos ? std::string::npos : mark - pos);
        if (mark == std::string::npos) break;
        const size_t lineEnd = input.find('\n', mark + 4);
        name = "fx/" + input.substr(mark + 4, lineEnd == std::string::npos ? std::string::npos : lineEnd - mark - 4);
        if (lineEnd == std::string::npos) break;
        pos = lineEnd + 1;
    }
    return files;
}

// Reads from files (kept by reference); a name not among them throws io::IOException.
inline gr::gles2::EffectFileReader effectFileReader(const std::map<std::string, std::string>& files) {
    return [&files](const std::string& path) {
        auto it = files.find(path);
        if (it == files.end()) throw io::IOException("no such file");
        return it->second;
    };
}
