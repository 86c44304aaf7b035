// Decoder of PVR texture files (version 3 and the older header that starts with
// its own length): block-compressed or uncompressed surfaces, one per mip level
// (and per array element), read straight into the caller's buffer when the
// caller asks for the file's own format.
#pragma once

#include <img/detail/ImageReader.h>

namespace img {
namespace detail {

class ImageReader_pvr : public ImageReader {
public:
    // Reads the header; lang::Exception for unsupported pixel formats,
    // io::IOException for short or inconsistent headers.
    explicit ImageReader_pvr(const lang::Ptr<io::InputStream>& in);

    void readSurface(void* dst, size_t dstSize, uint32_t surfaceIndex, SurfaceFormat dstFormat,
                     size_t dstPitch = 0, void* dstPalette = nullptr,
                     SurfaceFormat dstPaletteFormat = SurfaceFormat()) override;
    bool isCubeMap() override { return cubeMap; }
    uint32_t getMipLevelCount() override { return mipLevelCount; }
    uint32_t getSurfaceCount() override { return surfaceCount; }
    // Of the surface's mip level: max(1, size >> level).
    uint32_t getWidth(uint32_t surfaceIndex) override;
    uint32_t getHeight(uint32_t surfaceIndex) override;

private:
    void readV3Header();
    void readLegacyHeader(uint32_t headerLength);
    void setCounts(uint64_t mipLevels, uint64_t surfacesPerLevel);
    uint32_t levelOf(uint32_t surfaceIndex) const;

    uint64_t dataStart = 0;
    uint32_t mipLevelCount = 1;
    uint32_t surfaceCount = 1;
    bool cubeMap = false;
};

}  // namespace detail
}  // namespace img
