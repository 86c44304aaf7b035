// Tiny image files built at run time for the reader and writer tests: headers
// written byte by byte, PNG/JPEG/WebP produced with the libraries themselves;
// and the few ways the tests read them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <img/ImageReader.h>
#include <img/SurfaceFormat.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <lang/Ptr.h>

namespace imgtest {

using Bytes = std::vector<uint8_t>;

// Appends little-endian values.
void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);
void putBytes(Bytes& b, const Bytes& more);

lang::Ptr<io::ByteArrayInputStream> streamOf(const Bytes& data, const std::string& name = "test.img");

struct PngSpec {
    uint32_t width = 1, height = 1;
    int colorType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    Bytes palette;      // R, G, B triples
    Bytes trns;         // palette alphas, or for RGB/grey the 16-bit key as 6/2 bytes
    Bytes rows;         // packed rows as libpng takes them
};
Bytes makePng(const PngSpec& spec);

// Baseline JPEG of width x height pixels with `components` channels (1 grey, 3
// RGB, 4 CMYK), samples row-major.
Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, int quality = 95);

// Lossless WebP of RGBA (alpha true) or RGB pixels.
Bytes makeWebP(uint32_t width, uint32_t height, const Bytes& pixels, bool alpha);

// The next surface of r in f with rows of pitch bytes (0 = packed), in a buffer of
// getSurfaceSize bytes filled with 0xCD first, so bytes left unwritten show.
Bytes readAll(img::ImageReader& r, img::SurfaceFormat f, size_t pitch = 0);

// Same size, and no byte of a further than tolerance from its byte in b.
bool near(const Bytes& a, const Bytes& b, int tolerance);

// The message of the E thrown while opening file as format and reading its first
// surface in f, or "no error".
template <class E>
std::string errorOf(const Bytes& file, io::FileFormat format,
                    img::SurfaceFormat f = img::SurfaceFormat::A8B8G8R8) {
    try {
        img::ImageReader r(streamOf(file), format);
        Bytes out(r.getSurfaceSize(f));
        r.readSurface(out.data(), out.size(), f);
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace imgtest
