// JPEG decoder on libjpeg: greyscale images as L8, colour images as B8G8R8 (bytes
// R, G, B); CMYK and YCCK files are refused.
#pragma once

#include <img/detail/ImageReader.h>
#include <img/detail/LibraryTrap.h>

namespace img {
namespace detail {

class ImageReader_jpg : public ImageReader {
public:
    // Reads the header and starts decompression; io::IOException
    // "Error while reading JPEG." on any libjpeg error, "Unsupported JPEG format
    // '{0}' in input '{1}'!" for colour spaces other than grey and RGB.
    explicit ImageReader_jpg(const lang::Ptr<io::InputStream>& in);
    ~ImageReader_jpg() override;

    // Decodes the image once; later calls fail.
    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;

private:
    [[noreturn]] void fail();

    jpeg_decompress_struct cinfo_;
    JpegErrorManager err_;
    StreamFault fault_;
    bool created_ = false;
    size_t rowBytes_ = 0;
};

}  // namespace detail
}  // namespace img
