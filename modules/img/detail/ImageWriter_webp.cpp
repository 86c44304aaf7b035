// WebP encoding through libwebp's memory writer; the encoded file is written to
// the stream in one write.
#include <img/detail/ImageWriters.h>

#include <webp/encode.h>

#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

// Frees the picture and the encoded bytes on every path out.
struct Encoding {
    WebPPicture picture;
    WebPMemoryWriter writer;
    // Both members are initialised before anything can throw, so the destructor can free them even
    // if no pixel was imported.
    Encoding() {
        WebPPictureInit(&picture);
        WebPMemoryWriterInit(&writer);
    }
    ~Encoding() {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
    // A copy would share the raw pointers and free them twice.
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;
};

}  // namespace

void writeWebP(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format,
               bool lossless, int quality) {
    int (*import)(WebPPicture*, const uint8_t*, int) = nullptr;
    int bytesPerPixel = 3;
    switch (format.getType()) {
        case SurfaceFormat::R8G8B8: import = WebPPictureImportBGR; break;
        case SurfaceFormat::B8G8R8: import = WebPPictureImportRGB; break;
        case SurfaceFormat::A8R8G8B8: import = WebPPictureImportBGRA; bytesPerPixel = 4; break;
        case SurfaceFormat::A8B8G8R8: import = WebPPictureImportRGBA; bytesPerPixel = 4; break;
        default:
            throw lang::Exception(lang::Format("WebP does support given surface format: {0}", format.toString()));
    }
    WebPConfig config;
    // The preset fills the entire config, so the fields below must be set after it or they would
    // be overwritten.
    if (!WebPConfigPreset(&config, WEBP_PRESET_DRAWING, float(quality)))
        throw io::IOException("Failed to encode WebP. Error code: 0");
    config.lossless = lossless ? 1 : 0;
    // Method runs from 0, the fastest, to 6, the slowest and most thorough.
    config.method = lossless ? 0 : 6;
    config.alpha_quality = quality;

    Encoding e;
    e.picture.width = int(width);
    e.picture.height = int(height);
    // Must be set before the import, which fills ARGB samples or YUV planes according to it.
    e.picture.use_argb = lossless ? 1 : 0;
    e.picture.writer = WebPMemoryWrite;
    e.picture.custom_ptr = &e.writer;
    // Keeps the stride within int: 0x7FFFFFFF / 4 is 536870911, and four times that is 2147483644.
    // The import is skipped if a limit is exceeded.
    const bool imported = width <= 0x7FFFFFFFu / 4 && height <= 0x7FFFFFFFu &&
                          import(&e.picture, static_cast<const uint8_t*>(pixels), int(width) * bytesPerPixel);
    if (!imported || !WebPEncode(&config, &e.picture))
        throw io::IOException(lang::Format("Failed to encode WebP. Error code: {0}", int(e.picture.error_code)));
    // Reached only after a complete encode, so a failed one writes nothing to the stream.
    if (out->write(e.writer.mem, e.writer.size) != e.writer.size)
        throw io::IOException(lang::Format("Failed to write {0} bytes to {1}", e.writer.size, out->name()));
}

}  // namespace detail
}  // namespace img
