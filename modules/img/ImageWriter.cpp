// File-format dispatch of img::ImageWriter.
#include <img/ImageWriter.h>

#include <vector>

#include <img/detail/ImageWriters.h>
#include <io/IOException.h>
#include <lang/Format.h>

namespace img {

// Routes a pixel buffer to the encoder for the requested file type or, for raw output, straight to
// the stream. A first switch settles raw and unsupported types before any conversion, then
// block-compressed input is expanded to 32-bit rows, and a second switch runs the encoder.
void ImageWriter::write(io::OutputStream* out, io::FileFormat fileFormat, const void* pixels, uint32_t width,
                        uint32_t height, SurfaceFormat format) {
    switch (fileFormat) {
        case io::FILEFORMAT_JPG:
        case io::FILEFORMAT_PNG:
        case io::FILEFORMAT_WEBP:
            break;
        case io::FILEFORMAT_RAW: {
            const size_t n = format.getMemoryUsage(width, height);
            if (out->write(pixels, n) != n)
                throw io::IOException(lang::Format("Failed to write {0} bytes to {1}", n, out->name()));
            return;
        }
        default:
            // The range test keeps values outside the enum away from getFileFormatExtensions; they
            // are reported as UNKNOWN.
            throw io::IOException(lang::Format(
                "Unsupported ImageWriter file format {0}",
                fileFormat >= 0 && fileFormat < io::FILEFORMAT_COUNT ? io::getFileFormatExtensions(fileFormat)
                                                                       : "UNKNOWN"));
    }
    // The encoders take uncompressed rows: decode block formats first.
    std::vector<uint8_t> decoded;
    if (format.isCompressed()) {
        decoded.resize(size_t(width) * height * 4);
        // The source pitch is one row of blocks, not of pixels: DXT1 at width 8 has two blocks, so
        // 16 bytes.
        SurfaceFormat(SurfaceFormat::A8B8G8R8)
            .copyRect(decoded.data(), size_t(width) * 4, nullptr, nullptr, format, pixels,
                      format.getMemoryUsage(width, 1), nullptr, nullptr, width, height);
        // decoded is declared outside this block so that pixels stays valid until the encoder
        // returns.
        pixels = decoded.data();
        format = SurfaceFormat::A8B8G8R8;
    }
    switch (fileFormat) {
        case io::FILEFORMAT_JPG: detail::writeJPEG(out, pixels, width, height, format, 100); break;
        case io::FILEFORMAT_PNG: detail::writePNG(out, pixels, width, height, format); break;
        // Only WEBP arrives here, since the first switch has returned or thrown for the rest.
        default: detail::writeWebP(out, pixels, width, height, format, false, 100); break;
    }
}

}  // namespace img
