// PNG encoding through libpng: rows converted to R8G8B8 / A8R8G8B8 (bytes B, G,
// R[, A]) and stored red first with png_set_bgr.
#include <img/detail/ImageWriters.h>

#include <cstring>
#include <vector>

#include <img/detail/LibraryTrap.h>
#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

// Encodes in separate libpng steps, one for the header, one per row and one for the end, each run
// through pngProtected. Between them writePNG converts the next row into a reused buffer in
// ordinary C++ code, so the vector lives outside the frames an error jumps over. A single
// WriteContext serves as both I/O and error pointer and carries the stream, its first exception
// and the libpng message back to writePNG. The first failing step ends the sequence.
struct WriteContext {
    io::OutputStream* out;
    StreamFault fault;
    char message[256];
};

void writeData(png_structp png, png_bytep data, size_t length) {
    WriteContext* c = static_cast<WriteContext*>(png_get_io_ptr(png));
    // png_error does not return: errorHandler records the text and jumps back into pngProtected.
    if (!writeNoThrow(c->out, data, length, c->fault)) png_error(png, "stream write failed");
}

// Stays as an empty function because libpng would replace a null flush callback with its default,
// which treats the I/O pointer as a FILE.
void flushData(png_structp) {}

void errorHandler(png_structp png, png_const_charp message) {
    WriteContext* c = static_cast<WriteContext*>(png_get_error_ptr(png));
    // Copies at most 255 characters; writePNG zeroed the array, so the last byte still ends the
    // string.
    if (c) std::strncpy(c->message, message ? message : "", sizeof(c->message) - 1);
    png_longjmp(png, 1);
}

void warningHandler(png_structp, png_const_charp) {}

struct Header {
    uint32_t width, height;
    int colorType;
};

void headerStep(png_structp png, png_infop info, void* p) {
    const Header* h = static_cast<const Header*>(p);
    png_set_IHDR(png, info, h->width, h->height, 8, h->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(png);
    png_write_info(png, info);
}

void rowStep(png_structp png, png_infop, void* p) { png_write_row(png, static_cast<png_bytep>(p)); }
void endStep(png_structp png, png_infop info, void*) { png_write_end(png, info); }

}  // namespace

void writePNG(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format) {
    WriteContext context;
    context.out = out;
    std::memset(context.message, 0, sizeof(context.message));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, errorHandler, warningHandler);
    if (!png)
        throw io::IOException(lang::Format("png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})",
                                           out->name(), width, height, format.toString()));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw io::IOException(lang::Format("png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})",
                                           out->name(), width, height, format.toString()));
    }
    png_set_write_fn(png, &context, writeData, flushData);

    const bool alpha = format.hasAlpha();
    // Grey sources are widened to colour too, as only these two row formats are written.
    const SurfaceFormat rowFormat = alpha ? SurfaceFormat::A8R8G8B8 : SurfaceFormat::R8G8B8;
    Header header = {width, height, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB};
    bool ok = pngProtected(png, info, headerStep, &header);
    if (ok) {
        std::vector<uint8_t> row(rowFormat.getMemoryUsage(width, 1));
        // Source rows are tightly packed: 10 pixels of R8G8B8 make a pitch of 30, so row 2 starts
        // at byte 60.
        const size_t srcPitch = format.getMemoryUsage(width, 1);
        const uint8_t* src = static_cast<const uint8_t*>(pixels);
        for (uint32_t y = 0; ok && y < height; ++y) {
            rowFormat.copyPixels(row.data(), nullptr, nullptr, format, src + y * srcPitch, nullptr, nullptr, width);
            ok = pngProtected(png, info, rowStep, row.data());
        }
        if (ok) ok = pngProtected(png, info, endStep, nullptr);
    }
    // Frees png and info before either exit, since the throws below would otherwise leak them.
    png_destroy_write_struct(&png, &info);
    if (ok) return;
    context.fault.rethrowIfAny();
    throw io::IOException(lang::Format("Error while writing PNG \"{0}\": {1}", out->name(), context.message));
}

}  // namespace detail
}  // namespace img
