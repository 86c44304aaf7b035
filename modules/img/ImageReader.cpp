// Decoder selection of img::ImageReader and forwarding to the decoder.
#include <img/ImageReader.h>

#include <img/detail/ImageReader.h>
#include <img/detail/ImageReader_bmp.h>
#include <img/detail/ImageReader_jpg.h>
#include <img/detail/ImageReader_png.h>
#include <img/detail/ImageReader_pvr.h>
#include <img/detail/ImageReader_tga.h>
#include <img/detail/ImageReader_webp.h>
#include <io/IOException.h>
#include <lang/Format.h>

namespace img {

namespace {

// Binds a reader to one of six format decoders, chosen at construction and kept for the reader's
// lifetime. Queries and reads are forwarded to that decoder; the only state added here is
// surfaceIndex_, which turns the decoder's indexed access into a forward-only sequence. Size
// queries use the current index and readSurface moves it on, so ask for dimensions and buffer size
// before each read.
std::unique_ptr<detail::ImageReader> createDecoder(const lang::Ptr<io::InputStream>& in, io::FileFormat format) {
    switch (format) {
        case io::FILEFORMAT_BMP: return std::make_unique<detail::ImageReader_bmp>(in);
        case io::FILEFORMAT_TGA: return std::make_unique<detail::ImageReader_tga>(in);
        case io::FILEFORMAT_JPG: return std::make_unique<detail::ImageReader_jpg>(in);
        case io::FILEFORMAT_PNG: return std::make_unique<detail::ImageReader_png>(in);
        case io::FILEFORMAT_PVR: return std::make_unique<detail::ImageReader_pvr>(in);
        case io::FILEFORMAT_WEBP: return std::make_unique<detail::ImageReader_webp>(in);
        // Throwing here makes the constructor fail, so no ImageReader exists without a decoder.
        // The message uses in->name(), so in must be non-null even for a refused format.
        default:
            throw io::IOException(lang::Format("Unsupported image file format while reading {0}", in->name()));
    }
}

}  // namespace

ImageReader::ImageReader(const lang::Ptr<io::InputStream>& in, io::FileFormat format)
    : reader_(createDecoder(in, format)) {}

// Defaulted here because the header only forward-declares detail::ImageReader, and unique_ptr
// needs the complete type to delete it.
ImageReader::~ImageReader() = default;

uint32_t ImageReader::getMipLevelCount() { return reader_->getMipLevelCount(); }
uint32_t ImageReader::getSurfaceCount() { return reader_->getSurfaceCount(); }
bool ImageReader::isCubeMap() { return reader_->isCubeMap(); }
SurfaceFormat ImageReader::getSurfaceFormat() { return reader_->getSurfaceFormat(); }
const uint8_t* ImageReader::getPalette() { return reader_->getPalette(); }
SurfaceFormat ImageReader::getPaletteFormat() { return reader_->getPaletteFormat(); }
uint32_t ImageReader::getWidth() { return reader_->getWidth(surfaceIndex_); }
uint32_t ImageReader::getHeight() { return reader_->getHeight(surfaceIndex_); }

size_t ImageReader::getSurfaceSize(SurfaceFormat format, size_t pitch) {
    return reader_->getSurfaceSize(format, surfaceIndex_, pitch);
}

void ImageReader::readSurface(void* dst, size_t dstSize, SurfaceFormat format, size_t pitch, void* dstPalette,
                              SurfaceFormat dstPaletteFormat) {
    // The decoder gets the old index while the member already points at the next surface: after
    // surface 0 is read, getWidth() asks about surface 1.
    const uint32_t index = surfaceIndex_++;
    reader_->readSurface(dst, dstSize, index, format, pitch, dstPalette, dstPaletteFormat);
}

}  // namespace img
