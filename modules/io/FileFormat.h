// The kinds of file the engine knows, found by a file name's extension or by the
// signature bytes of a stream's contents.
#pragma once

#include <string>

namespace io {

class InputStream;

// Values are stable: image and audio readers switch on them.
enum FileFormat : int {
    FILEFORMAT_UNKNOWN = 0,
    FILEFORMAT_BMP = 1,
    FILEFORMAT_TGA = 2,
    FILEFORMAT_JPG = 3,
    FILEFORMAT_DDS = 4,
    FILEFORMAT_PSD = 5,
    FILEFORMAT_PNG = 6,
    FILEFORMAT_PCX = 7,
    FILEFORMAT_PNM = 8,
    FILEFORMAT_GIF = 9,
    FILEFORMAT_TIF = 10,
    FILEFORMAT_PVR = 11,
    FILEFORMAT_WAV = 12,
    FILEFORMAT_MP3 = 13,
    FILEFORMAT_HGR = 14,
    FILEFORMAT_RAW = 15,
    FILEFORMAT_WEBP = 16,
    FILEFORMAT_ZIP = 17,
    FILEFORMAT_7Z = 18,
    FILEFORMAT_OGG = 19,
};

constexpr int FILEFORMAT_COUNT = 20;

// The format whose extension list holds the upper-cased text after the name's last
// "."; FILEFORMAT_UNKNOWN when there is no dot or no list holds it.
FileFormat getFileFormat(const std::string& name);

// The format's extensions as consecutive NUL-terminated strings ended by an empty
// one ("JPG\0JPEG\0\0"); the first is the format's name. format must be one of the
// FILEFORMAT_COUNT values.
const char* getFileFormatExtensions(FileFormat format);

// The format of the stream's contents by signature, else by the extension of the
// stream's name. Reads the stream and puts its position back, also when a read or
// seek throws (the exception then passes on).
FileFormat detectFileFormat(InputStream* in);

}  // namespace io
