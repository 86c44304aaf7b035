// Image decoding through img::ImageReader beside the plain library calls (libpng,
// libjpeg, libwebp) decoding the same in-memory files in the same run, each into
// the texture format the rendering context picks for that image; and
// img::SurfaceFormat::copyPixels over 1024 x 1024 images, one row a call, for the
// common format pairs beside a hand-written loop for that pair ("MP/s" counter).
// All images are 1024 x 1024 and made at start-up; before timing, every decode
// case checks that ours and the peer give the same bytes.
#include <BenchReport.h>

#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <img/SurfaceFormat.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using img::SurfaceFormat;

constexpr uint32_t SIZE = 1024;
constexpr size_t PIXELS = size_t(SIZE) * SIZE;

// --- test images --------------------------------------------------------------

// Game-art-like RGBA: a gradient background, flat-coloured discs with soft alpha
// edges, and a noisy band (so the files are neither trivial nor pure noise).
Bytes makeArt() {
    Bytes p(PIXELS * 4);
    uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps by definition. It returns
    // the top byte, 0 to 255, since the low bits of such a generator repeat quickly. The fixed
    // seed gives the same picture in every run.
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    struct Disc {
        float x, y, r;
        uint8_t c[3];
    };
    const Disc discs[] = {{300, 300, 180, {220, 40, 40}},
                          {700, 420, 240, {40, 180, 90}},
                          {480, 780, 160, {250, 210, 30}},
                          {850, 850, 120, {60, 90, 230}}};
    for (uint32_t y = 0; y < SIZE; ++y) {
        for (uint32_t x = 0; x < SIZE; ++x) {
            uint8_t* q = &p[(size_t(y) * SIZE + x) * 4];
            q[0] = uint8_t(x / 4);
            q[1] = uint8_t(y / 4);
            // The largest sum, 1023 + 1023 = 2046, gives 128 + 127 = 255, so the value just fits a
            // byte.
            q[2] = uint8_t(128 + (x + y) / 16);
            q[3] = 96;
            for (const Disc& d : discs) {
                const float dist = std::hypot(float(x) - d.x, float(y) - d.y);
                if (dist < d.r) {
                    // Only the colour is copied; alpha is set on the next line. Where discs
                    // overlap, the later one in the array wins.
                    std::memcpy(q, d.c, 3);
                    // Alpha rises by 8 per pixel inwards from 96, the background's alpha, so the
                    // edge has no step. Ten pixels inside gives 80 + 96 = 176, and from about 20
                    // pixels on it stays at 255.
                    q[3] = uint8_t(std::min(255.0f, (d.r - dist) * 8.0f + 96.0f));
                }
            }
            // Each colour channel in rows 600 to 699 gains up to 63 from its own noise draw,
            // clamped at 255 so that it can't wrap to dark. Alpha is left alone.
            if (y >= 600 && y < 700)
                for (int c = 0; c < 3; ++c) q[c] = uint8_t(std::min(255u, q[c] + noise() / 4));
        }
    }
    return p;
}

Bytes dropAlpha(const Bytes& rgba) {
    Bytes rgb(PIXELS * 3);
    for (size_t i = 0; i < PIXELS; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    return rgb;
}

Bytes encodePng(const Bytes& pixels, SurfaceFormat format) {
    // The Ptr keeps the stream alive until its buffer has been taken as the result.
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream();
    img::ImageWriter::write(out.ptr(), io::FILEFORMAT_PNG, pixels.data(), SIZE, SIZE, format);
    return out->buffer();
}

// libpng calls this many times with consecutive pieces of the file, so appending in call order
// rebuilds it. The io pointer is the Bytes passed to png_set_write_fn.
void appendPng(png_structp png, png_bytep data, size_t n) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Memory needs no flushing, but the function must exist: given a null flush callback, libpng may
// fall back to its stdio one, which would treat the io pointer as a FILE.
void flushPng(png_structp) {}

// 8-bit palette PNG: the art quantised to 3:3:2 colours.
Bytes encodePalettePng(const Bytes& rgba) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failed encode ends the program instead of
    // giving a broken test file.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, appendPng, flushPng);
    png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    // The index is read as bits rrrgggbb and each field is stretched to 0..255. Index 171 (101 010
    // 11) gives red 5 * 255 / 7 = 182, green 2 * 255 / 7 = 72 and blue 255.
    for (int i = 0; i < 256; ++i)
        palette[i] = {uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3)};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    Bytes row(SIZE);
    for (uint32_t y = 0; y < SIZE; ++y) {
        for (uint32_t x = 0; x < SIZE; ++x) {
            const uint8_t* q = &rgba[(size_t(y) * SIZE + x) * 4];
            // Must pack the bits just as the palette loop unpacks them. A pixel of (220, 40, 40)
            // gives 6 << 5 | 1 << 2 | 0 = 196, whose palette entry is (218, 36, 0). Alpha is
            // dropped, and no tRNS chunk is written.
            row[x] = uint8_t((q[0] >> 5) << 5 | (q[1] >> 5) << 2 | q[2] >> 6);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJpeg(const Bytes& rgb, int quality) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors. The standard one prints a message and exits the process.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // Starting from null and 0, libjpeg allocates the buffer itself and may replace it as it
    // grows. mem and size are final only after jpeg_finish_compress, and the caller frees the
    // buffer.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = SIZE;
    c.image_height = SIZE;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The quality comes afterwards
    // because the defaults would reset the tables it scales.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library's row type isn't const, but compression only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(c.next_scanline) * SIZE * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

Bytes encodeWebP(const Bytes& pixels, bool alpha) {
    uint8_t* mem = nullptr;
    // Lossy at quality 90, so a decoded picture differs from the art. The start-up check therefore
    // compares the two decoders with each other and not with the source pixels.
    const size_t size = alpha ? WebPEncodeRGBA(pixels.data(), SIZE, SIZE, SIZE * 4, 90, &mem)
                              : WebPEncodeRGB(pixels.data(), SIZE, SIZE, SIZE * 3, 90, &mem);
    Bytes out(mem, mem + size);
    WebPFree(mem);
    return out;
}

// --- our side -----------------------------------------------------------------

// A stream over bytes owned elsewhere (the peers read the same memory).
class MemoryStream : public io::InputStream {
public:
    MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(void* buffer, size_t n) override {
        // pos_ never exceeds size_, as read, skip and seek all clamp it, so this subtraction can't
        // wrap. At the end of the data n becomes 0.
        n = std::min(n, size_ - pos_);
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    size_t skip(size_t n) override {
        n = std::min(n, size_ - pos_);
        pos_ += n;
        return n;
    }
    bool seek(long offset, int whence) override {
        // whence follows the stdio values: 0 counts from the start, 1 from the current position,
        // and anything else from the end.
        const long base = whence == 0 ? 0 : whence == 1 ? long(pos_) : long(size_);
        if (base + offset < 0) return false;
        // A target past the end succeeds but stops at the end: with 100 bytes, offset 20 from the
        // end gives 120 and lands on 100. A target before the start is refused above and leaves
        // the position as it was.
        pos_ = std::min(size_, size_t(base + offset));
        return true;
    }
    size_t tell() override { return pos_; }
    size_t available() override { return size_ - pos_; }
    std::string name() override { return "memory"; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void decodeOurs(const Bytes& file, io::FileFormat fileFormat, SurfaceFormat format, Bytes& dst) {
    // The stream only points into file, so file has to outlive the reader.
    img::ImageReader reader(new MemoryStream(file.data(), file.size()), fileFormat);
    const size_t pitch = format.getMemoryUsage(reader.getWidth(), 1);
    const size_t size = reader.getSurfaceSize(format, pitch);
    // dst only grows. A vector reused between iterations is allocated in the first one, and later
    // iterations time decoding alone.
    if (dst.size() < size) dst.resize(size);
    reader.readSurface(dst.data(), size, format, pitch);
}

// --- peers: the plain library calls ---------------------------------------------

struct PngSource {
    const uint8_t* data;
    size_t size, pos;
};

void readPng(png_structp png, png_bytep out, size_t n) {
    PngSource* s = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error doesn't return; it jumps to the setjmp in decodePngPeer, which aborts. The copy
    // below therefore never runs past the data, and pos stays within size.
    if (n > s->size - s->pos) png_error(png, "end of data");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// Rows straight into dst; palette images expanded to RGBA by libpng.
void decodePngPeer(const Bytes& file, Bytes& dst) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    PngSource src = {file.data(), file.size(), 0};
    png_set_read_fn(png, &src, readPng);
    png_read_info(png, info);
    // Only palette images are transformed; RGB and RGBA rows come out as stored. Without a tRNS
    // chunk, a 0xFF filler after each colour makes the fourth byte that the RGBA format has.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        else png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Has to follow the transforms, since it updates info to describe the converted rows. For the
    // 1024 pixel palette image the row size below is then 4096 bytes instead of 1024.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    if (dst.size() < rowBytes * h) dst.resize(rowBytes * h);
    for (uint32_t y = 0; y < h; ++y) png_read_row(png, &dst[y * rowBytes], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void decodeJpegPeer(const Bytes& file, Bytes& dst) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    // Reading the header also sets the default output settings, which for a three-channel YCbCr
    // file mean RGB.
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    // output_width and output_components are settled by jpeg_start_decompress, so the row size
    // can't be worked out earlier.
    const size_t rowBytes = size_t(c.output_width) * c.output_components;
    if (dst.size() < rowBytes * c.output_height) dst.resize(rowBytes * c.output_height);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &dst[c.output_scanline * rowBytes];
        // The library advances output_scanline by the rows it delivers, and that is what ends the
        // loop.
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
}

// bytesPerPixel has to agree with mode, 3 for MODE_RGB and 4 for MODE_rgbA, because the stride and
// the size of dst are derived from it.
void decodeWebPPeer(const Bytes& file, WEBP_CSP_MODE mode, size_t bytesPerPixel, Bytes& dst) {
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    // Fills config.input with the dimensions before decoding, so that dst can be sized first. The
    // buffer pointer is taken only after the resize, which may move the data.
    if (WebPGetFeatures(file.data(), file.size(), &config.input) != VP8_STATUS_OK) std::abort();
    const size_t stride = size_t(config.input.width) * bytesPerPixel;
    const size_t size = stride * size_t(config.input.height);
    if (dst.size() < size) dst.resize(size);
    config.output.colorspace = mode;
    // Makes libwebp write straight into dst instead of allocating its own output, so nothing has
    // to be freed afterwards. The u.RGBA fields serve the three-byte RGB mode as well.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = dst.data();
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size;
    if (WebPDecode(file.data(), file.size(), &config) != VP8_STATUS_OK) std::abort();
}

// --- decode cases -----------------------------------------------------------------

struct DecodeCase {
    // Used for the start-up check's output only. The benchmark names come from decodeNames in the
    // registration below.
    std::string name;
    Bytes file;
    io::FileFormat fileFormat;
    SurfaceFormat format;  // what the rendering context asks for this image
    void (*peer)(const Bytes&, Bytes&);
};

// Fixes the mode and pixel size so that the WebP decoder fits the two-argument peer pointer of
// DecodeCase.
void webpRgbPeer(const Bytes& f, Bytes& d) { decodeWebPPeer(f, MODE_RGB, 3, d); }
// The texture of a WebP with alpha is decoded premultiplied, by us and the peer.
void webpRgbaPeer(const Bytes& f, Bytes& d) { decodeWebPPeer(f, MODE_rgbA, 4, d); }

// Built once, on the first call. main makes that call before the benchmarks start, which keeps
// encoding and checking out of the timings. Cases are found by position, so their order must match
// decodeNames.
std::vector<DecodeCase>& decodeCases() {
    static std::vector<DecodeCase> cases = [] {
        const Bytes art = makeArt();
        const Bytes rgb = dropAlpha(art);
        std::vector<DecodeCase> c;
        c.push_back({"png.rgba", encodePng(art, SurfaceFormat::A8B8G8R8), io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8,
                     decodePngPeer});
        c.push_back({"png.rgb", encodePng(rgb, SurfaceFormat::B8G8R8), io::FILEFORMAT_PNG, SurfaceFormat::B8G8R8,
                     decodePngPeer});
        // The file holds palette indices but the case asks for RGBA, so both sides have to expand
        // it.
        c.push_back({"png.p8", encodePalettePng(art), io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8, decodePngPeer});
        c.push_back({"jpeg.q90", encodeJpeg(rgb, 90), io::FILEFORMAT_JPG, SurfaceFormat::B8G8R8, decodeJpegPeer});
        c.push_back({"webp.rgb", encodeWebP(rgb, false), io::FILEFORMAT_WEBP, SurfaceFormat::B8G8R8, webpRgbPeer});
        c.push_back({"webp.rgba", encodeWebP(art, true), io::FILEFORMAT_WEBP, SurfaceFormat::A8B8G8R8, webpRgbaPeer});
        for (const DecodeCase& d : c) {
            // Fresh vectors for each case: the decoders never shrink dst, and a longer leftover
            // would make the comparison fail.
            Bytes ours, peer;
            decodeOurs(d.file, d.fileFormat, d.format, ours);
            d.peer(d.file, peer);
            // A mismatch is only printed. The case still runs, and its timings then compare
            // unequal work.
            std::printf("decode %-10s %8zu bytes of file, ours %s the peer's pixels\n", d.name.c_str(), d.file.size(),
                        ours == peer ? "equal to" : "DIFFERENT FROM");
        }
        return c;
    }();
    return cases;
}

void pixelRate(benchmark::State& state, size_t pixelsPerIteration) {
    // The counter is multiplied by the iterations and divided by the measured time. One image is
    // 1.048576 MP, so 10 ms an iteration shows about 105 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(double(pixelsPerIteration) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeBenchOurs(benchmark::State& state, size_t index) {
    const DecodeCase& d = decodeCases()[index];
    Bytes dst;
    for (auto _ : state) {
        decodeOurs(d.file, d.fileFormat, d.format, dst);
        benchmark::DoNotOptimize(dst.data());
        // Together with DoNotOptimize this makes the compiler treat the pixels as read, so the
        // writes can't be removed as dead.
        benchmark::ClobberMemory();
    }
    pixelRate(state, PIXELS);
}

void decodeBenchPeer(benchmark::State& state, size_t index) {
    const DecodeCase& d = decodeCases()[index];
    Bytes dst;
    for (auto _ : state) {
        d.peer(d.file, dst);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    pixelRate(state, PIXELS);
}

// --- copyPixels cases -------------------------------------------------------------

// Peer loops: the direct conversion of one row for each pair.
void rgbToRgba(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 4, s += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 0xFF;
    }
}
// Alpha is simply discarded; the colours aren't multiplied by it.
void rgbaToRgb(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 3, s += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}
// Swapping bytes 0 and 2 is its own inverse, so the loop serves both directions. Source and
// destination must be separate, because d[0] is written before s[0] is read.
void swapRedBlue4(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 4, s += 4) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
    }
}
void swapRedBlue3(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 3, s += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}
void rgbaToR5G6B5(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    uint16_t* o = reinterpret_cast<uint16_t*>(d);
    // Low bits are cut off, not rounded. (220, 40, 40) becomes 27, 10 and 5, packed as 0xD945.
    for (uint32_t i = 0; i < n; ++i, s += 4) o[i] = uint16_t((s[0] >> 3) << 11 | (s[1] >> 2) << 5 | s[2] >> 3);
}
void rgbaToR4G4B4A4(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    uint16_t* o = reinterpret_cast<uint16_t*>(d);
    // Four bits a channel with red on top and alpha at the bottom: (220, 40, 40, 255) becomes
    // 0xD22F.
    for (uint32_t i = 0; i < n; ++i, s += 4)
        o[i] = uint16_t((s[0] >> 4) << 12 | (s[1] >> 4) << 8 | (s[2] >> 4) << 4 | s[3] >> 4);
}
void r5g6b5ToRgba(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 4, s += 2) {
        // Put together byte by byte, low byte first, whatever the machine's own byte order.
        const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8;
        // Multiplying and shifting stretches 5 or 6 bits to the full byte range without a
        // division. For five bits, 31 * 2114 >> 8 = 255 and 16 * 2114 >> 8 = 132; for six, 63 *
        // 1040 >> 8 = 255.
        d[0] = uint8_t(((v >> 11) * 2114) >> 8);
        d[1] = uint8_t((((v >> 5) & 63) * 1040) >> 8);
        d[2] = uint8_t(((v & 31) * 2114) >> 8);
        d[3] = 0xFF;
    }
}
void greyToRgba(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 4) {
        d[0] = d[1] = d[2] = s[i];
        d[3] = 0xFF;
    }
}
// Palette in A8R8G8B8 (bytes B, G, R, A) to A8B8G8R8 (R, G, B, A).
void p8ToRgba(uint8_t* d, const uint8_t* s, const uint8_t* palette, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, d += 4) {
        // An index is one byte and the palette has 256 entries of four bytes, so no index can
        // reach past its end.
        const uint8_t* e = palette + size_t(s[i]) * 4;
        d[0] = e[2];
        d[1] = e[1];
        d[2] = e[0];
        d[3] = e[3];
    }
}
void sameFormat4(uint8_t* d, const uint8_t* s, const uint8_t*, uint32_t n) { std::memcpy(d, s, size_t(n) * 4); }

struct CopyCase {
    const char* name;
    SurfaceFormat::Type src, dst;
    // All loops share this signature. The third argument is the palette, which only p8ToRgba
    // reads.
    void (*peer)(uint8_t*, const uint8_t*, const uint8_t*, uint32_t);
};

// The peer loop in a row must do the conversion its two formats describe; only the printed check
// would reveal a mix-up. Registration and check take their count from the array, so a new row is
// picked up by both.
const CopyCase kCopyCases[] = {
    {"B8G8R8>A8B8G8R8", SurfaceFormat::B8G8R8, SurfaceFormat::A8B8G8R8, rgbToRgba},
    {"A8B8G8R8>B8G8R8", SurfaceFormat::A8B8G8R8, SurfaceFormat::B8G8R8, rgbaToRgb},
    {"A8R8G8B8>A8B8G8R8", SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8, swapRedBlue4},
    {"R8G8B8>B8G8R8", SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8, swapRedBlue3},
    {"A8B8G8R8>R5G6B5", SurfaceFormat::A8B8G8R8, SurfaceFormat::R5G6B5, rgbaToR5G6B5},
    {"A8B8G8R8>R4G4B4A4", SurfaceFormat::A8B8G8R8, SurfaceFormat::R4G4B4A4, rgbaToR4G4B4A4},
    {"R5G6B5>A8B8G8R8", SurfaceFormat::R5G6B5, SurfaceFormat::A8B8G8R8, r5g6b5ToRgba},
    {"L8>A8B8G8R8", SurfaceFormat::L8, SurfaceFormat::A8B8G8R8, greyToRgba},
    {"P8>A8B8G8R8", SurfaceFormat::P8, SurfaceFormat::A8B8G8R8, p8ToRgba},
    {"A8B8G8R8>A8B8G8R8", SurfaceFormat::A8B8G8R8, SurfaceFormat::A8B8G8R8, sameFormat4},
};

struct CopyData {
    Bytes src, dst, palette;
    size_t srcPitch, dstPitch;
};

CopyData copyData(const CopyCase& c) {
    const SurfaceFormat src(c.src), dst(c.dst);
    CopyData d;
    d.srcPitch = src.getMemoryUsage(SIZE, 1);
    d.dstPitch = dst.getMemoryUsage(SIZE, 1);
    d.src.resize(d.srcPitch * SIZE);
    // The seed restarts on each call, so two calls for one case give identical data.
    // checkCopyCases relies on this.
    uint32_t seed = 7;
    for (uint8_t& b : d.src) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    // Zeroed so that bytes a conversion leaves unwritten compare equal, and so that the memory has
    // been touched before timing.
    d.dst.assign(d.dstPitch * SIZE, 0);
    d.palette.resize(256 * 4);
    // Bytes wrap modulo 256: entry 1 is 129, 160, 191, 222. The pattern repeats every 64 entries,
    // so entry 64 equals entry 0.
    for (size_t i = 0; i < d.palette.size(); ++i) d.palette[i] = uint8_t(i * 31 + 5);
    return d;
}

// Has to stay the byte order p8ToRgba assumes, or the palette case would compare different
// colours.
const SurfaceFormat kPaletteFormat(SurfaceFormat::A8R8G8B8);

void copyOurs(const CopyCase& c, CopyData& d) {
    const SurfaceFormat dst(c.dst), src(c.src);
    // Only a paletted source gets the palette and its format; the others pass null for both.
    const bool indexed = src.isPaletted();
    for (uint32_t y = 0; y < SIZE; ++y)
        dst.copyPixels(&d.dst[y * d.dstPitch], nullptr, nullptr, src, &d.src[y * d.srcPitch],
                       indexed ? &kPaletteFormat : nullptr, indexed ? d.palette.data() : nullptr, SIZE);
}

void copyPeer(const CopyCase& c, CopyData& d) {
    // One call a row, as on our side, so both carry the same number of calls.
    for (uint32_t y = 0; y < SIZE; ++y) c.peer(&d.dst[y * d.dstPitch], &d.src[y * d.srcPitch], d.palette.data(), SIZE);
}

void copyBench(benchmark::State& state, size_t index, bool ours) {
    const CopyCase& c = kCopyCases[index];
    // Buffers are made before the loop, so only the conversion is timed. The test of ours runs
    // once per image, which is nothing beside a million pixels.
    CopyData d = copyData(c);
    for (auto _ : state) {
        if (ours) copyOurs(c, d);
        else copyPeer(c, d);
        benchmark::DoNotOptimize(d.dst.data());
        benchmark::ClobberMemory();
    }
    pixelRate(state, PIXELS);
}

// Same bytes from copyPixels and the peer loop, printed once before timing.
void checkCopyCases() {
    for (const CopyCase& c : kCopyCases) {
        // Each side writes to its own destination, from sources with equal contents.
        CopyData a = copyData(c), b = copyData(c);
        copyOurs(c, a);
        copyPeer(c, b);
        std::printf("copy   %-18s ours %s the peer's pixels\n", c.name, a.dst == b.dst ? "equal to" : "DIFFERENT FROM");
    }
}

// Runs during static initialisation, before main. The names are spelled out here because asking
// decodeCases() would encode every image at that point. The list and the count of 6 must follow
// the order and number of cases there.
const bool registered = [] {
    const char* decodeNames[] = {"png.rgba", "png.rgb", "png.p8", "jpeg.q90", "webp.rgb", "webp.rgba"};
    for (size_t i = 0; i < 6; ++i) {
        const std::string base = std::string("decode.") + decodeNames[i];
        benchmark::RegisterBenchmark((base + "/ours").c_str(), decodeBenchOurs, i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/peer").c_str(), decodeBenchPeer, i)->Unit(benchmark::kMillisecond);
    }
    for (size_t i = 0; i < sizeof(kCopyCases) / sizeof(kCopyCases[0]); ++i) {
        const std::string base = std::string("copyPixels.") + kCopyCases[i].name;
        benchmark::RegisterBenchmark((base + "/ours").c_str(), copyBench, i, true)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((base + "/peer").c_str(), copyBench, i, false)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    // Both preparations come before the arguments are looked at, so they run and print whichever
    // benchmarks are selected.
    decodeCases();
    checkCopyCases();
    return bench::runAll(argc, argv);
}
