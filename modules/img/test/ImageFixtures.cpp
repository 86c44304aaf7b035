// Fixture builders of ImageFixtures.h. The libraries are used here in their
// simplest documented way; a failure aborts the test with a fatal message.
#include "ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>


namespace imgtest {

// Low byte first, whatever the host's byte order. Bits above the lower 16 are dropped: 0x12345
// appends 45 23.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// The low half goes first, so 0x03525650 is appended as 50 56 52 03.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

lang::Ptr<io::ByteArrayInputStream> streamOf(const Bytes& data, const std::string& name) {
    lang::Ptr<io::ByteArrayInputStream> s = new io::ByteArrayInputStream(data.data(), data.size());
    s->setName(name);
    return s;
}

// The size has to be taken before the read, because readSurface moves the reader on to its next
// surface.
Bytes readAll(img::ImageReader& r, img::SurfaceFormat f, size_t pitch) {
    Bytes out(r.getSurfaceSize(f, pitch), 0xCD);
    r.readSurface(out.data(), out.size(), f, pitch);
    return out;
}

bool near(const Bytes& a, const Bytes& b, int tolerance) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

namespace {

// The io pointer is the vector that makePng hands to png_set_write_fn, so the file grows in memory
// chunk by chunk.
void pngAppend(png_structp png, png_bytep data, size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Has to exist although there is nothing to flush: given a null flush function, libpng may install
// its default, which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

}  // namespace

Bytes makePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The branch ends the process, so the half-built
    // structs need no clean-up.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "makePng: libpng error\n");
        std::abort();
    }
    png_set_write_fn(png, &out, pngAppend, pngFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    // An incomplete last triple is ignored: 7 palette bytes give 2 colours.
    for (size_t i = 0; i + 2 < s.palette.size(); i += 3) colors.push_back({s.palette[i], s.palette[i + 1], s.palette[i + 2]});
    if (!colors.empty()) png_set_PLTE(png, info, colors.data(), int(colors.size()));
    // Fixtures may hold indices beyond the palette on purpose.
    png_set_check_for_invalid_index(png, 0);
    png_color_16 key = {};
    if (!s.trns.empty()) {
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
        } else {
            key.red = s.trns[0];
            key.green = s.trns.size() > 1 ? s.trns[1] : 0;
            key.blue = s.trns.size() > 2 ? s.trns[2] : 0;
            key.gray = s.trns[0];
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(s.height);
    // libpng wants non-const row pointers, hence the copy. The resize fills missing rows with
    // zeros, so every row pointer stays inside the buffer.
    Bytes copy = s.rows;
    copy.resize(rowBytes * s.height);
    for (uint32_t y = 0; y < s.height; ++y) rows[y] = copy.data() + y * rowBytes;
    // Takes full-size rows for interlaced images too and runs the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(uint32_t width, uint32_t height, int components, const Bytes& samples, int quality) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // mem and size are final only after jpeg_finish_compress. Destroying the compressor does not
    // release this buffer, so it is freed separately.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

Bytes makeWebP(uint32_t width, uint32_t height, const Bytes& pixels, bool alpha) {
    uint8_t* mem = nullptr;
    // The simple lossless calls may change the colour of fully transparent pixels, so only visible
    // pixels are sure to come back exactly.
    const size_t size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), int(width), int(height), int(width * 4), &mem)
                              : WebPEncodeLosslessRGB(pixels.data(), int(width), int(height), int(width * 3), &mem);
    Bytes out(mem, mem + size);
    WebPFree(mem);
    return out;
}

}  // namespace imgtest
