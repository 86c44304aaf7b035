// Image writers, checked by reading their output back with the readers (lossless
// formats exactly) and by looking at the files' own fields.
#include <img/ImageReader.h>
#include <img/ImageWriter.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include "ImageFixtures.h"

namespace {

using namespace imgtest;
using img::ImageReader;
using img::ImageWriter;
using img::SurfaceFormat;

// No pitch is passed, so pixels holds packed rows. The result is the complete file as the writer
// left it in the memory stream.
Bytes write(io::FileFormat f, const Bytes& pixels, uint32_t w, uint32_t h, SurfaceFormat format) {
    lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream();
    ImageWriter::write(out.ptr(), f, pixels.data(), w, h, format);
    return out->buffer();
}

// Reads the first surface converted to as. The stored format is queried before the read, while the
// reader still stands on that surface.
Bytes readBack(const Bytes& file, io::FileFormat f, SurfaceFormat as, SurfaceFormat* stored = nullptr) {
    ImageReader r(streamOf(file), f);
    if (stored) *stored = r.getSurfaceFormat();
    Bytes out(r.getSurfaceSize(as));
    r.readSurface(out.data(), out.size(), as);
    return out;
}

TEST(ImageWriter, PngWithAlphaKeepsTheBytes) {
    const Bytes rgba = {1, 2, 3, 4, 50, 60, 70, 80, 200, 210, 220, 230, 0, 0, 0, 0};
    const Bytes png = write(io::FILEFORMAT_PNG, rgba, 2, 2, SurfaceFormat::A8B8G8R8);
    // IHDR colour type (byte 25): 6, RGB and alpha.
    ASSERT_GT(png.size(), 26u);
    // The IHDR data starts at byte 16, after the 8-byte signature, the chunk length and the chunk
    // type. Width and height fill 16 to 23, so the bit depth is byte 24.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    SurfaceFormat stored;
    EXPECT_EQ(readBack(png, io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8, &stored), rgba);
    EXPECT_EQ(stored, SurfaceFormat::A8B8G8R8);
    // A8R8G8B8 source (bytes B, G, R, A) gives the same file content.
    const Bytes bgra = {3, 2, 1, 4, 70, 60, 50, 80, 220, 210, 200, 230, 0, 0, 0, 0};
    EXPECT_EQ(readBack(write(io::FILEFORMAT_PNG, bgra, 2, 2, SurfaceFormat::A8R8G8B8), io::FILEFORMAT_PNG,
                       SurfaceFormat::A8B8G8R8),
              rgba);
}

TEST(ImageWriter, PngWithoutAlphaReplicatesChannels) {
    // R5G6B5: 8410 (16, 32, 16) and F81F (31, 0, 31).
    const Bytes px = {0x10, 0x84, 0x1F, 0xF8};
    const Bytes png = write(io::FILEFORMAT_PNG, px, 2, 1, SurfaceFormat::R5G6B5);
    EXPECT_EQ(png[25], 2);
    SurfaceFormat stored;
    // Channels are widened by repeating their top bits: 5-bit 16 becomes 16 << 3 | 16 >> 2 = 0x84,
    // and 6-bit 32 becomes 32 << 2 | 32 >> 4 = 0x82. This way 31 reaches 0xFF and 0 stays 0.
    EXPECT_EQ(readBack(png, io::FILEFORMAT_PNG, SurfaceFormat::B8G8R8, &stored),
              (Bytes{0x84, 0x82, 0x84, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(stored, SurfaceFormat::B8G8R8);
}

TEST(ImageWriter, JpegUsesQuality100AndThreeComponents) {
    Bytes rgba;
    // One flat colour, so that compression hardly changes it. The alpha of 7 has no place in a
    // three-component JPEG and must not affect the colours.
    for (int i = 0; i < 16 * 16; ++i) putBytes(rgba, {10, 128, 240, 7});
    const Bytes jpg = write(io::FILEFORMAT_JPG, rgba, 16, 16, SurfaceFormat::A8B8G8R8);
    // Every quantisation value of a quality-100 table is 1; SOF0 lists 3 components.
    bool sawTable = false, sawFrame = false;
    // Walks the marker segments, starting behind the two-byte SOI marker. A segment's big-endian
    // length counts its own two bytes but not the marker, so the next one begins at i + 2 + len.
    for (size_t i = 2; i + 4 < jpg.size();) {
        ASSERT_EQ(jpg[i], 0xFF);
        const uint8_t marker = jpg[i + 1];
        const size_t len = size_t(jpg[i + 2]) << 8 | jpg[i + 3];
        if (marker == 0xDB) {
            sawTable = true;
            // A DQT segment may hold several tables. With 8-bit values each takes 65 bytes: one
            // for precision and table number, then 64 values.
            for (size_t k = i + 4; k < i + 2 + len; k += 65)
                for (size_t q = 1; q <= 64; ++q) EXPECT_EQ(jpg[k + q], 1);
        }
        if (marker == 0xC0) {
            sawFrame = true;
            // In SOF0 the precision is at i + 4, the height at i + 5, the width at i + 7 and the
            // component count at i + 9.
            EXPECT_EQ(jpg[i + 9], 3);
        }
        // Entropy-coded data follows the start of scan, where stepping by segment length no longer
        // works.
        if (marker == 0xDA) break;
        i += 2 + len;
    }
    EXPECT_TRUE(sawTable);
    EXPECT_TRUE(sawFrame);
    SurfaceFormat stored;
    const Bytes back = readBack(jpg, io::FILEFORMAT_JPG, SurfaceFormat::B8G8R8, &stored);
    EXPECT_EQ(stored, SurfaceFormat::B8G8R8);
    Bytes expected;
    for (int i = 0; i < 16 * 16; ++i) putBytes(expected, {10, 128, 240});
    // The conversion to YCbCr and back rounds, so even at quality 100 an exact match can't be
    // expected.
    EXPECT_TRUE(near(back, expected, 2));
}

TEST(ImageWriter, RawWritesThePixelsUnchanged) {
    const Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(write(io::FILEFORMAT_RAW, px, 3, 2, SurfaceFormat::R8G8B8), px);
    // The same buffer read as two-byte pixels: 3 x 2 x 2 = 12 bytes belong to the image, and the
    // last 6 must not be written.
    EXPECT_EQ(write(io::FILEFORMAT_RAW, px, 3, 2, SurfaceFormat::R5G6B5), Bytes(px.begin(), px.begin() + 12));
}

TEST(ImageWriter, WebPLossyQuality100) {
    // 3 x 2 B8G8R8 (bytes R, G, B): rows of 9 bytes, a dark and a light one.
    const Bytes px = {60, 60, 60, 60, 60, 60, 60, 60, 60, 190, 190, 190, 190, 190, 190, 190, 190, 190};
    const Bytes webp = write(io::FILEFORMAT_WEBP, px, 3, 2, SurfaceFormat::B8G8R8);
    ASSERT_GT(webp.size(), 16u);
    EXPECT_EQ(std::string(webp.begin() + 8, webp.begin() + 12), "WEBP");
    // The first chunk name follows the 12-byte RIFF header. "VP8 " with its trailing space is the
    // plain lossy bitstream; a lossless one would say "VP8L".
    EXPECT_EQ(std::string(webp.begin() + 12, webp.begin() + 16), "VP8 ");
    SurfaceFormat stored;
    EXPECT_TRUE(near(readBack(webp, io::FILEFORMAT_WEBP, SurfaceFormat::B8G8R8, &stored), px, 8));
    EXPECT_EQ(stored, SurfaceFormat::B8G8R8);
    // The alpha formats keep their alpha.
    const Bytes argb = {10, 20, 250, 255, 10, 20, 250, 0};
    const Bytes withAlpha = write(io::FILEFORMAT_WEBP, argb, 2, 1, SurfaceFormat::A8R8G8B8);
    const Bytes back = readBack(withAlpha, io::FILEFORMAT_WEBP, SurfaceFormat::A4R4G4B4, &stored);
    EXPECT_EQ(stored, SurfaceFormat::A8B8G8R8);
    // A4R4G4B4 pixels are two little-endian bytes with alpha in the top four bits, so the alphas
    // sit in the high halves of bytes 1 and 3.
    EXPECT_EQ(back[1] >> 4, 0xF);
    EXPECT_EQ(back[3] >> 4, 0x0);
}

TEST(ImageWriter, BlockCompressedSourcesAreDecodedFirst) {
    // One DXT1 block: red everywhere (index 0).
    const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    const Bytes png = write(io::FILEFORMAT_PNG, block, 4, 4, SurfaceFormat::DXT1);
    Bytes expected;
    for (int i = 0; i < 16; ++i) putBytes(expected, {255, 0, 0, 255});
    EXPECT_EQ(readBack(png, io::FILEFORMAT_PNG, SurfaceFormat::A8B8G8R8), expected);
}

TEST(ImageWriter, Failures) {
    const Bytes px(64, 0x40);
    for (auto c : {std::make_pair(io::FILEFORMAT_BMP, "BMP"), std::make_pair(io::FILEFORMAT_TGA, "TGA"),
                   std::make_pair(io::FILEFORMAT_GIF, "GIF")}) {
        try {
            write(c.first, px, 2, 2, SurfaceFormat::A8B8G8R8);
            // Reached only if the write returns normally, which is itself the failure.
            ADD_FAILURE() << c.second;
        } catch (const io::IOException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unsupported ImageWriter file format ") + c.second);
        }
    }
    try {
        write(io::FILEFORMAT_WEBP, px, 2, 2, SurfaceFormat::L8);
        ADD_FAILURE();
    } catch (const lang::Exception& e) {
        EXPECT_STREQ(e.what(), "WebP does support given surface format: L8");
    }
    // Too wide for WebP: the encoder fails and the caller is told.
    const Bytes wide(20000 * 3, 0x10);
    try {
        write(io::FILEFORMAT_WEBP, wide, 20000, 1, SurfaceFormat::B8G8R8);
        ADD_FAILURE();
    } catch (const io::IOException& e) {
        // rfind with position 0 tests for a prefix; the code number after it is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Failed to encode WebP. Error code: ", 0), 0u) << e.what();
    }
    // libpng and libjpeg refuse an empty image with an exception.
    EXPECT_THROW(write(io::FILEFORMAT_PNG, px, 0, 2, SurfaceFormat::A8B8G8R8), io::IOException);
    EXPECT_THROW(write(io::FILEFORMAT_JPG, px, 0, 2, SurfaceFormat::A8B8G8R8), io::IOException);
}

// Accepts limit bytes, then throws.
class FailingOutput : public io::OutputStream {
public:
    explicit FailingOutput(size_t limit) : limit_(limit) {}
    // A write that would cross the limit is refused whole and not counted: with 90 of 100 bytes
    // taken, 20 more throw, while 10 would still fit.
    size_t write(const void*, size_t n) override {
        if (written_ + n > limit_) throw io::IOException("disk full");
        written_ += n;
        return n;
    }
    std::string name() override { return "failing"; }

private:
    size_t limit_, written_ = 0;
};

TEST(ImageWriter, StreamErrorsPropagate) {
    Bytes px(128 * 128 * 4);
    // Noise barely compresses, so the output of each format runs well past the 100 bytes the
    // stream accepts.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(std::rand());
    for (io::FileFormat f : {io::FILEFORMAT_PNG, io::FILEFORMAT_JPG, io::FILEFORMAT_WEBP, io::FILEFORMAT_RAW}) {
        lang::Ptr<FailingOutput> out = new FailingOutput(100);
        try {
            ImageWriter::write(out.ptr(), f, px.data(), 128, 128, SurfaceFormat::A8B8G8R8);
            ADD_FAILURE() << f;
        } catch (const io::IOException& e) {
            // The stream's own message must arrive unchanged through the encoders, not replaced by
            // an error of theirs.
            EXPECT_STREQ(e.what(), "disk full") << f;
        }
    }
}

}  // namespace
