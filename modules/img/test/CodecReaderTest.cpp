// PNG, JPEG and WebP decoders over files produced by the libraries in the test.
#include <img/ImageReader.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Log.h>

#include "ImageFixtures.h"

namespace {

using namespace imgtest;
using img::ImageReader;
using img::SurfaceFormat;

// Collects log records while alive.
struct LogCapture : lang::log::Listener {
    std::vector<lang::log::Record> records;
    // The log is given the address of this object, so the destructor must take it back; that also
    // covers a test that leaves early through a failed ASSERT.
    LogCapture() { lang::log::addLogListener(this); }
    ~LogCapture() override { lang::log::removeLogListener(this); }
    void onLog(const lang::log::Record& r) override { records.push_back(r); }
};

// A stream whose reads throw once position limit is reached.
class FailingStream : public io::ByteArrayInputStream {
public:
    FailingStream(const Bytes& data, size_t limit) : io::ByteArrayInputStream(data.data(), data.size()), limit_(limit) {}
    size_t read(void* buffer, size_t n) override {
        // Checked before anything is delivered: a read that would cross the limit throws as a
        // whole, while one ending exactly on it succeeds. The requested size counts, even if fewer
        // bytes are left.
        if (tell() + n > limit_) throw io::IOException("stream broke");
        return io::ByteArrayInputStream::read(buffer, n);
    }

private:
    // Absolute position from the start of the data, not a count of bytes per read.
    size_t limit_;
};

// PNG colour types 0, 4, 2 and 6 are grey, grey with alpha, RGB and RGBA. The surface names list
// the components from the highest byte down, so B8G8R8 has red first in memory like PNG, and the
// rows must come back unchanged.
TEST(PngReader, TrueColourAndGreyFormats) {
    const struct {
        int colorType;
        Bytes row;
        SurfaceFormat::Type format;
    } cases[] = {
        {0, {0x10, 0x20}, SurfaceFormat::L8},
        {4, {0x10, 0x80, 0x20, 0x40}, SurfaceFormat::A8L8},
        {2, {1, 2, 3, 4, 5, 6}, SurfaceFormat::B8G8R8},
        {6, {1, 2, 3, 4, 5, 6, 7, 8}, SurfaceFormat::A8B8G8R8},
    };
    for (const auto& c : cases) {
        PngSpec s;
        s.width = 2;
        s.colorType = c.colorType;
        s.rows = c.row;
        ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
        EXPECT_EQ(r.getSurfaceFormat(), c.format) << c.colorType;
        EXPECT_EQ(r.getPalette(), nullptr);
        EXPECT_EQ(readAll(r, c.format), c.row) << c.colorType;
    }
}

TEST(PngReader, OwnFormatWithPitchLeavesThePaddingAlone) {
    PngSpec s;
    s.width = 2;
    s.height = 2;
    s.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
    // A row has 6 pixel bytes in a pitch of 8. The 0xCD bytes in the expected result show that the
    // decoder does not write past the pixels, even when it needs no conversion.
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8, 8),
              (Bytes{1, 2, 3, 4, 5, 6, 0xCD, 0xCD, 7, 8, 9, 10, 11, 12, 0xCD, 0xCD}));
}

TEST(PngReader, RgbWithTransparencyKeyHasNoAlpha) {
    PngSpec s;
    s.rows = {9, 8, 7};
    // For RGB images tRNS names one transparent colour. The only pixel matches it exactly, so an
    // applied key would show up as alpha 0 instead of 255.
    s.trns = {9, 8, 7};
    ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::B8G8R8);
    EXPECT_EQ(readAll(r, SurfaceFormat::A8B8G8R8), (Bytes{9, 8, 7, 255}));
}

TEST(PngReader, EightBitPaletteWithTransparency) {
    PngSpec s;
    s.width = 3;
    s.colorType = 3;
    s.palette = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    // One alpha value for three entries; the entries without one become opaque.
    s.trns = {0x80};
    s.rows = {0, 1, 2};
    ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::P8);
    EXPECT_EQ(r.getPaletteFormat(), SurfaceFormat::A8R8G8B8);
    ASSERT_NE(r.getPalette(), nullptr);
    // Entries in A8R8G8B8: bytes B, G, R, A; the tRNS alpha goes into entry 0.
    EXPECT_EQ(Bytes(r.getPalette(), r.getPalette() + 12), (Bytes{0, 0, 0xFF, 0x80, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(readAll(r, SurfaceFormat::P8), (Bytes{0, 1, 2}));
}

TEST(PngReader, IndexBeyondThePaletteReadsTheZeroEntry) {
    // Two PLTE entries, a pixel of index 200: the palette still has all 256
    // entries, the missing ones zero (transparent black).
    PngSpec s;
    s.width = 3;
    s.colorType = 3;
    s.palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // Index 200 fits the 8-bit depth but has no PLTE entry. Unlike in the BMP and TGA tests, where
    // a missing entry is opaque black, alpha is 0 here as well.
    s.rows = {1, 200, 0};
    ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::P8);
    EXPECT_EQ(readAll(r, SurfaceFormat::A8B8G8R8),
              (Bytes{0x40, 0x50, 0x60, 0xFF, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0xFF}));
}

// Indices below 8 bits do not stay a palette surface: they are expanded to colours, and the
// presence of tRNS decides between 3 and 4 bytes per pixel.
TEST(PngReader, FourBitPaletteIsExpanded) {
    for (bool withTrns : {false, true}) {
        PngSpec s;
        s.width = 3;
        s.colorType = 3;
        s.bitDepth = 4;
        s.palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
        if (withTrns) s.trns = {0x00, 0x7F};
        // Two indices per byte, high nibble first: 0, 1, 1, and a last nibble that is only
        // padding.
        s.rows = {0x01, 0x10};
        ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
        if (!withTrns) {
            EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::B8G8R8);
            EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x40, 0x50, 0x60}));
        } else {
            EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::A8B8G8R8);
            EXPECT_EQ(readAll(r, SurfaceFormat::A8B8G8R8),
                      (Bytes{0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F, 0x40, 0x50, 0x60, 0x7F}));
        }
        // The pixels already are colours, so there is no palette to hand out.
        EXPECT_EQ(r.getPalette(), nullptr);
    }
}

TEST(PngReader, InterlacedRowsComeInTheSameOrder) {
    PngSpec s;
    // Interlacing works on 8 x 8 tiles in seven passes. Width 5 is the least that gives the second
    // pass, starting at column 4, a pixel, and height 9 reaches into a second tile.
    s.width = 5;
    s.height = 9;
    s.colorType = 2;
    for (uint32_t i = 0; i < 5 * 9 * 3; ++i) s.rows.push_back(uint8_t(i * 13));
    const Bytes plain = makePng(s);
    s.interlaced = true;
    const Bytes interlaced = makePng(s);
    // Without this check the test would prove nothing if the interlaced flag had no effect on the
    // file.
    ASSERT_NE(plain, interlaced);
    // Separate readers, because a PNG can be read only once per reader.
    ImageReader a(streamOf(plain), io::FILEFORMAT_PNG), b(streamOf(interlaced), io::FILEFORMAT_PNG);
    ImageReader c(streamOf(interlaced), io::FILEFORMAT_PNG);
    EXPECT_EQ(readAll(b, SurfaceFormat::B8G8R8), s.rows);
    // A pitch of 24 leaves 4 bytes after the 5 * 4 = 20 of a row, which covers the converting path
    // with spaced rows.
    EXPECT_EQ(readAll(a, SurfaceFormat::A8B8G8R8, 24), readAll(c, SurfaceFormat::A8B8G8R8, 24));
}

TEST(PngReader, Refusals) {
    PngSpec s16;
    s16.bitDepth = 16;
    // One RGB pixel of three 16-bit samples.
    s16.rows = Bytes(6, 1);
    EXPECT_EQ(errorOf<io::IOException>(makePng(s16), io::FILEFORMAT_PNG),
              "Attempting to load PNG with unsupported larger than 8-bit color depth\nInput: test.img");
    EXPECT_EQ(errorOf<io::IOException>(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, io::FILEFORMAT_PNG),
              "png_check_sig failed while loading \"test.img\". File is not png?");
    // An empty stream is reported as a bad signature too, not as a failed read.
    EXPECT_EQ(errorOf<io::IOException>(Bytes{}, io::FILEFORMAT_PNG),
              "png_check_sig failed while loading \"test.img\". File is not png?");
}

TEST(PngReader, LibraryErrorsBecomeExceptionsAndAreLogged) {
    PngSpec s;
    s.width = 4;
    s.height = 4;
    s.rows = Bytes(48, 0x33);
    Bytes png = makePng(s);
    // Cut inside the image data: the header is fine, the rows are not.
    Bytes truncated(png.begin(), png.end() - 20);
    // Must exist before the decoder runs, or the record would be missed.
    LogCapture logs;
    const std::string error = errorOf<io::IOException>(truncated, io::FILEFORMAT_PNG);
    EXPECT_NE(error.find("while loading \"test.img\""), std::string::npos) << error;
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(logs.records.empty());
    const lang::log::Record& r = logs.records.back();
    EXPECT_EQ(r.tag, "PNG");
    EXPECT_STREQ(r.function, "errorhandler");
    EXPECT_EQ(r.level, lang::log::ERROR);
    EXPECT_NE(r.message.find("in file test.img)"), std::string::npos) << r.message;

    // A damaged chunk CRC in the header.
    Bytes bad = png;
    // Byte 29 is the first CRC byte of the header chunk: 8 of signature, 4 of length, 4 of type
    // and 13 of data come before it.
    bad[29] ^= 0xFF;
    // errorOf returns "no error" when nothing is thrown, so this accepts whatever message the
    // library gives.
    EXPECT_NE(errorOf<io::IOException>(bad, io::FILEFORMAT_PNG), "no error");
}

TEST(PngReader, StreamExceptionsPassThroughUnchanged) {
    PngSpec s;
    s.width = 64;
    s.height = 64;
    s.colorType = 6;
    // Random bytes hardly compress, so the file stays large and half its size falls into the pixel
    // data.
    for (int i = 0; i < 64 * 64 * 4; ++i) s.rows.push_back(uint8_t(std::rand()));
    const Bytes png = makePng(s);
    // Position 20 lies inside the header chunk, which ends at byte 33, so the constructor throws;
    // half the file gets past it and fails while rows are read. The try block therefore spans both
    // steps.
    for (size_t limit : {size_t(20), png.size() / 2}) {
        lang::Ptr<FailingStream> in = new FailingStream(png, limit);
        try {
            ImageReader r(in, io::FILEFORMAT_PNG);
            Bytes out(r.getSurfaceSize(SurfaceFormat::A8B8G8R8));
            r.readSurface(out.data(), out.size(), SurfaceFormat::A8B8G8R8);
            ADD_FAILURE() << "no exception";
        } catch (const io::IOException& e) {
            // The exact text shows that the stream's own exception arrives, not one rebuilt with
            // the "while loading" wording of library errors.
            EXPECT_STREQ(e.what(), "stream broke");
        }
    }
}

TEST(PngReader, ReadsOnce) {
    PngSpec s;
    s.rows = {1, 2, 3};
    ImageReader r(streamOf(makePng(s)), io::FILEFORMAT_PNG);
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), (Bytes{1, 2, 3}));
    // Large enough for the image, so the exception comes from the second read and not from the
    // size check.
    Bytes out(3);
    EXPECT_THROW(r.readSurface(out.data(), out.size(), SurfaceFormat::B8G8R8), io::IOException);
}

TEST(JpegReader, ColourAndGrey) {
    // 8 x 8 uniform blocks survive compression almost exactly.
    Bytes rgb;
    for (int i = 0; i < 64; ++i) putBytes(rgb, {200, 100, 50});
    ImageReader r(streamOf(makeJpeg(8, 8, 3, rgb)), io::FILEFORMAT_JPG);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::B8G8R8);
    EXPECT_EQ(r.getWidth(), 8u);
    EXPECT_EQ(r.getHeight(), 8u);
    const Bytes out = readAll(r, SurfaceFormat::A8R8G8B8);
    Bytes expected;
    // A8R8G8B8 has blue first in memory: 200, 100, 50 becomes 50, 100, 200, followed by opaque
    // alpha.
    for (int i = 0; i < 64; ++i) putBytes(expected, {50, 100, 200, 255});
    // Colour conversion and quantisation round, hence the tolerance of 3; grey needs no colour
    // conversion and gets by with 1.
    EXPECT_TRUE(near(out, expected, 3));

    const Bytes grey(16 * 8, 0x60);
    ImageReader g(streamOf(makeJpeg(16, 8, 1, grey)), io::FILEFORMAT_JPG);
    EXPECT_EQ(g.getSurfaceFormat(), SurfaceFormat::L8);
    EXPECT_TRUE(near(readAll(g, SurfaceFormat::L8), grey, 1));
}

TEST(JpegReader, OwnFormatWithPitchMatchesThePackedRows) {
    Bytes grey(8 * 8);
    // Values rise from 0 to 252 without wrapping, so rows differ and a misplaced one would show.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 4);
    const Bytes jpg = makeJpeg(8, 8, 1, grey);
    // JPEG is lossy and reads once, so two readers of the same file are compared with each other
    // instead of with the source.
    ImageReader packed(streamOf(jpg), io::FILEFORMAT_JPG), spaced(streamOf(jpg), io::FILEFORMAT_JPG);
    const Bytes a = readAll(packed, SurfaceFormat::L8);
    const Bytes b = readAll(spaced, SurfaceFormat::L8, 11);
    ASSERT_EQ(a.size(), 64u);
    // 8 rows of 11 bytes, padding after the last row included. The slices below rely on both
    // sizes, hence ASSERT.
    ASSERT_EQ(b.size(), 88u);
    for (size_t y = 0; y < 8; ++y) {
        EXPECT_EQ(Bytes(b.begin() + long(y * 11), b.begin() + long(y * 11 + 8)),
                  Bytes(a.begin() + long(y * 8), a.begin() + long(y * 8 + 8)));
        EXPECT_EQ(Bytes(b.begin() + long(y * 11 + 8), b.begin() + long(y * 11 + 11)), Bytes(3, 0xCD)) << y;
    }
}

TEST(JpegReader, Failures) {
    // Four components make the library report a CMYK image, which is refused by name.
    const Bytes cmyk = makeJpeg(8, 8, 4, Bytes(8 * 8 * 4, 0x40));
    EXPECT_EQ(errorOf<io::IOException>(cmyk, io::FILEFORMAT_JPG), "Unsupported JPEG format 'JCS_CMYK' in input 'test.img'!");
    EXPECT_EQ(errorOf<io::IOException>(Bytes{}, io::FILEFORMAT_JPG), "Error while reading JPEG.");
    // A start marker and a frame header whose length of 2 covers only the length field itself,
    // leaving no room for the image size.
    EXPECT_EQ(errorOf<io::IOException>(Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 1, 2, 3, 4}, io::FILEFORMAT_JPG),
              "Error while reading JPEG.");
    // A file cut in its entropy-coded data ends with a fake end marker: the image
    // still decodes (the missing part is filled by the library).
    Bytes rgb(32 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
    const Bytes full = makeJpeg(32, 32, 3, rgb);
    const Bytes cut(full.begin(), full.begin() + long(full.size() * 3 / 4));
    // A truncated JPEG is not an error here, in contrast to a truncated PNG or WebP.
    EXPECT_EQ(errorOf<io::IOException>(cut, io::FILEFORMAT_JPG), "no error");
}

TEST(JpegReader, StreamExceptionsPassThroughAndReadsOnce) {
    Bytes rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(std::rand());
    const Bytes jpg = makeJpeg(64, 64, 3, rgb);
    // Position 10 is still within the file's headers, so the constructor has to throw before there
    // is a reader to use.
    lang::Ptr<FailingStream> in = new FailingStream(jpg, 10);
    try {
        ImageReader r(in, io::FILEFORMAT_JPG);
        ADD_FAILURE() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_STREQ(e.what(), "stream broke");
    }
    ImageReader r(streamOf(jpg), io::FILEFORMAT_JPG);
    // Sized for the whole image, so that the second call can only fail because the data is already
    // used up.
    Bytes out(r.getSurfaceSize(SurfaceFormat::B8G8R8));
    r.readSurface(out.data(), out.size(), SurfaceFormat::B8G8R8);
    EXPECT_THROW(r.readSurface(out.data(), out.size(), SurfaceFormat::B8G8R8), io::IOException);
}

TEST(WebPReader, AlphaImagesDirectAndConverted) {
    // RGBA pixels: opaque red, half-transparent white.
    const Bytes rgba = {255, 0, 0, 255, 255, 255, 255, 128};
    const Bytes file = makeWebP(2, 1, rgba, true);
    {
        ImageReader r(streamOf(file), io::FILEFORMAT_WEBP);
        EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::A8B8G8R8);
        // Direct modes with alpha premultiply: 255 * 128 / 255 = 128.
        const Bytes out = readAll(r, SurfaceFormat::A8B8G8R8);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{255, 0, 0, 255}));
        // White with alpha 128 becomes 128 in all four channels; the tolerance of 1 allows for
        // rounding.
        EXPECT_TRUE(near(Bytes(out.begin() + 4, out.end()), (Bytes{128, 128, 128, 128}), 1));
    }
    {
        ImageReader r(streamOf(file), io::FILEFORMAT_WEBP);
        // The same premultiplied pixels with blue first: opaque red reads 0, 0, 255, 255.
        EXPECT_TRUE(near(readAll(r, SurfaceFormat::A8R8G8B8), (Bytes{0, 0, 255, 255, 128, 128, 128, 128}), 1));
    }
    {
        // Through the temporary image: no premultiplication.
        ImageReader r(streamOf(file), io::FILEFORMAT_WEBP);
        // 16-bit values, low byte first. Opaque red is 0xFF00; white with alpha 128 is 0x8FFF, its
        // colour still full and its alpha cut to 8.
        EXPECT_EQ(readAll(r, SurfaceFormat::A4R4G4B4), (Bytes{0x00, 0xFF, 0xFF, 0x8F}));
        // Red is 0xF800. The white pixel stays 0xFFFF, as its alpha is dropped without darkening
        // it. The same reader serves a second read, which PNG and JPEG refuse.
        EXPECT_EQ(readAll(r, SurfaceFormat::R5G6B5), (Bytes{0x00, 0xF8, 0xFF, 0xFF}));
    }
}

TEST(WebPReader, OpaqueImagesAndPitch) {
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes file = makeWebP(2, 2, rgb, false);
    ImageReader r(streamOf(file), io::FILEFORMAT_WEBP);
    EXPECT_EQ(r.getSurfaceFormat(), SurfaceFormat::B8G8R8);
    // Compared without tolerance, so the round trip has to be lossless.
    EXPECT_EQ(readAll(r, SurfaceFormat::B8G8R8), rgb);
    EXPECT_EQ(readAll(r, SurfaceFormat::R8G8B8, 8),
              (Bytes{3, 2, 1, 6, 5, 4, 0xCD, 0xCD, 9, 8, 7, 12, 11, 10, 0xCD, 0xCD}));
    // The expected grey values equal the last byte of each pixel: 1, 2, 3 gives 3, where an
    // average would give 2.
    EXPECT_EQ(readAll(r, SurfaceFormat::L8), (Bytes{3, 6, 9, 12}));
}

// Reports how many bytes each read asked for.
class RecordingStream : public io::ByteArrayInputStream {
public:
    explicit RecordingStream(const Bytes& d) : io::ByteArrayInputStream(d.data(), d.size()) {}
    size_t read(void* buffer, size_t n) override {
        // Noted before the read, so the list holds what was asked for even if fewer bytes arrive.
        requests.push_back(n);
        return io::ByteArrayInputStream::read(buffer, n);
    }
    std::vector<size_t> requests;
};

TEST(WebPReader, ProbesAgainAfterEach128Bytes) {
    // A bare alpha chunk of 300 bytes before the image chunk: the features are
    // known only once the image chunk's header has arrived, after three probes.
    const Bytes simple = makeWebP(1, 1, {10, 20, 30}, false);
    // Drops the 12 bytes of the RIFF header, which are the tag, the size and the WEBP mark, so
    // that the chunk stands bare.
    const Bytes imageChunk(simple.begin() + 12, simple.end());
    Bytes file = {'A', 'L', 'P', 'H'};
    // With its 8-byte header the alpha chunk ends at 308, so the image chunk starts inside the
    // third block, bytes 256 to 383.
    put32(file, 300);
    file.resize(file.size() + 300, 0);
    putBytes(file, imageChunk);

    // Kept as the derived type, so that the recorded requests can be looked at after the reader
    // has used the stream.
    lang::Ptr<RecordingStream> in = new RecordingStream(file);
    ImageReader r(in, io::FILEFORMAT_WEBP);
    // Both bounds are needed for exactly three probes, the last of them shorter than 128 bytes.
    ASSERT_GT(file.size(), 256u);
    ASSERT_LT(file.size(), 384u);
    // The last request is cut to the bytes that remain instead of asking for another 128.
    EXPECT_EQ(in->requests, (std::vector<size_t>{128, 128, file.size() - 256}));
    EXPECT_EQ(r.getWidth(), 1u);
    EXPECT_EQ(r.getHeight(), 1u);
}

TEST(WebPReader, Failures) {
    // A valid RIFF container of another kind. These failures are caught as lang::Exception, not as
    // the IOException used for PNG and JPEG.
    EXPECT_EQ(errorOf<lang::Exception>(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, io::FILEFORMAT_WEBP),
              "Loading WebP image failed");
    EXPECT_EQ(errorOf<lang::Exception>(Bytes{}, io::FILEFORMAT_WEBP), "Loading WebP image failed");
    Bytes rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    Bytes file = makeWebP(16, 16, rgb, false);
    // Cuts only the tail: the header still yields the features, so opening succeeds and the
    // failure comes from decoding the pixels.
    file.resize(file.size() - 10);
    const std::string e = errorOf<lang::Exception>(file, io::FILEFORMAT_WEBP, SurfaceFormat::B8G8R8);
    // rfind with position 0 tests for a prefix; the status number after it is left open.
    EXPECT_EQ(e.rfind("WebP decoding failed with status ", 0), 0u) << e;
}

}  // namespace
