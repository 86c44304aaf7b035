// WebP feature probing over a growing prefix of the stream, and decoding into
// caller memory with libwebp's external output buffer.
#include <img/detail/ImageReader_webp.h>

#include <climits>

#include <webp/decode.h>

#include <lang/Exception.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

// Gathers the WebP file in data_ in two stages: the constructor appends just enough for libwebp to
// report size and alpha, and readSurface drains the rest of the stream before it decodes. Formats
// that directMode can map are written straight to the caller's rows, while others go through a
// temporary image that copyRect converts. Since data_ keeps its bytes, a repeated readSurface call
// decodes again from memory.
void decode(const std::vector<uint8_t>& data, WEBP_CSP_MODE mode, uint8_t* out, size_t stride, size_t size) {
    // libwebp takes the stride as an int, so a larger value would be mangled by the cast below.
    if (stride > size_t(INT_MAX))
        throw lang::Exception(lang::Format("WebP decoding failed with status {0}", int(VP8_STATUS_INVALID_PARAM)));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw lang::Exception("Loading WebP image failed");
    config.output.colorspace = mode;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size;
    config.output.is_external_memory = 1;
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw lang::Exception(lang::Format("WebP decoding failed with status {0}", int(status)));
}

// Format names run from the high byte down and libwebp's from the first byte in memory, hence
// R8G8B8 pairs with MODE_BGR. mode is set only when the result is true.
bool directMode(SurfaceFormat f, WEBP_CSP_MODE& mode) {
    switch (f.getType()) {
        case SurfaceFormat::R8G8B8: mode = MODE_BGR; return true;
        case SurfaceFormat::B8G8R8: mode = MODE_RGB; return true;
        case SurfaceFormat::A8R8G8B8: mode = MODE_bgrA; return true;
        case SurfaceFormat::A8B8G8R8: mode = MODE_rgbA; return true;
        case SurfaceFormat::A4B4G4R4: mode = MODE_rgbA_4444; return true;
        default: return false;
    }
}

}  // namespace

ImageReader_webp::ImageReader_webp(const lang::Ptr<io::InputStream>& in) : ImageReader(in) {
    for (;;) {
        const size_t available = stream->available();
        // Each pass probes the whole prefix again. With 300 bytes available and full reads, data_
        // holds 128, 256 and then 300 bytes while the features stay unknown.
        const size_t got = append(available < 128 ? available : 128);
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(data_.data(), data_.size(), &features);
        if (status == VP8_STATUS_OK) {
            width = uint32_t(features.width);
            height = uint32_t(features.height);
            format = features.has_alpha ? SurfaceFormat::A8B8G8R8 : SurfaceFormat::B8G8R8;
            rowBytes_ = format.getMemoryUsage(width, 1);
            return;
        }
        // A stream that stops giving bytes ends the probing as well.
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || got == 0) throw lang::Exception("Loading WebP image failed");
    }
}

size_t ImageReader_webp::append(size_t n) {
    if (n == 0) return 0;
    const size_t old = data_.size();
    data_.resize(old + n);
    const size_t got = stream->read(data_.data() + old, n);
    // A short read must not leave zero bytes at the end: asking for 128 after 256 and getting 40
    // leaves 296.
    data_.resize(old + (got < n ? got : n));
    return data_.size() - old;
}

void ImageReader_webp::readSurface(void* dst, size_t dstSize, uint32_t, SurfaceFormat dstFormat, size_t dstPitch,
                                   void* dstPalette, SurfaceFormat dstPaletteFormat) {
    // The decoder needs the complete file; append does the work in the condition, and the loop
    // ends when it adds nothing.
    while (append(stream->available()) > 0) {
    }
    const size_t pitch = resolvePitch(dstFormat, width, dstPitch);
    checkDestination(dstSize, width, height, dstFormat, pitch);
    if (width == 0 || height == 0) return;
    WEBP_CSP_MODE mode;
    if (directMode(dstFormat, mode)) {
        decode(data_, mode, static_cast<uint8_t*>(dst), pitch, dstSize);
        return;
    }
    std::vector<uint8_t> image(rowBytes_ * height);
    decode(data_, format == SurfaceFormat::A8B8G8R8 ? MODE_RGBA : MODE_RGB, image.data(), rowBytes_, image.size());
    dstFormat.copyRect(dst, pitch, &dstPaletteFormat, dstPalette, format, image.data(), rowBytes_, nullptr, nullptr,
                       width, height);
}

}  // namespace detail
}  // namespace img
