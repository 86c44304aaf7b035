// File kinds by extension and by content signature.
#include <io/FileFormat.h>

#include <io/InputStream.h>
#include <io/detail/FileFormatMagic.h>
#include <lang/Strings.h>

#include <cstring>

namespace io {

namespace {

// Indexed by FileFormat; each block is NUL-separated and ends with an empty string.
const char* const EXTENSIONS[FILEFORMAT_COUNT] = {
    "UNKNOWN\0", "BMP\0", "TGA\0", "JPG\0JPEG\0", "DDS\0", "PSD\0", "PNG\0",
    "PCX\0",     "PNM\0", "GIF\0", "TIF\0TIFF\0", "PVR\0", "WAV\0", "MP3\0",
    "HGR\0",     "RAW\0", "WEBP\0", "ZIP\0",      "7Z\0",  "OGG\0",
};

}  // namespace

FileFormat getFileFormat(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return FILEFORMAT_UNKNOWN;
    // Only the text after the last dot counts: "a.tar.jpeg" gives JPEG, the second string of entry
    // 3, FILEFORMAT_JPG.
    std::string ext = lang::toUpper(name.substr(dot + 1));
    for (int format = 0; format < FILEFORMAT_COUNT; ++format) {
        // Steps over each string and its NUL up to the empty one. A name ending in a dot gives an
        // empty ext, which is never compared with that terminator and so ends as unknown.
        for (const char* e = EXTENSIONS[format]; *e; e += std::strlen(e) + 1) {
            if (ext == e) return static_cast<FileFormat>(format);
        }
    }
    return FILEFORMAT_UNKNOWN;
}

const char* getFileFormatExtensions(FileFormat format) { return EXTENSIONS[format]; }

FileFormat detectFileFormat(InputStream* in) {
    const detail::MagicTable& table = detail::getMagicTable();
    std::string name = table.identify(in);
    if (name.empty()) return getFileFormat(in->name());
    // The dot is added because getFileFormat needs one. A signature name in no list gives
    // FILEFORMAT_UNKNOWN, without trying the stream's own name.
    return getFileFormat("." + name);
}

}  // namespace io
