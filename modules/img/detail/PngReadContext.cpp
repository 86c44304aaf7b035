// libpng set-up for reading from an io::InputStream; errors are logged, recorded
// and end the decode through png_longjmp.
#include <img/detail/PngReadContext.h>

#include <cstring>

#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/Throwable.h>

namespace img {
namespace detail {

PngReadContext::PngReadContext(io::InputStream* in) : stream_(in) {
    uint8_t signature[8] = {};
    in->read(signature, sizeof(signature));
    if (png_sig_cmp(signature, 0, sizeof(signature)) != 0)
        throw io::IOException(
            lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", in->name()));
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, errorHandler, warningHandler);
    if (!png) throw io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", in->name()));
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", in->name()));
    }
    png_set_read_fn(png, this, readData);
    png_set_sig_bytes(png, 8);
    // libpng allocates these chunks whole at the length their header claims (up
    // to 2 GB from a file of a few bytes); their contents are never used here, so
    // they are skipped unread.
    static const png_byte kUnused[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0pCAL\0sCAL\0iCCP";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, int(sizeof(kUnused) / 5));
}

PngReadContext::~PngReadContext() { png_destroy_read_struct(&png, &info, nullptr); }

void PngReadContext::run(void (*step)(png_structp, png_infop, void*), void* arg) {
    if (pngProtected(png, info, step, arg)) return;
    fault_.rethrowIfAny();
    throw io::IOException(lang::Format("libpng error \"{0}\" while loading \"{1}\"", message_, stream_->name()));
}

void PngReadContext::readData(png_structp png, png_bytep data, size_t length) {
    PngReadContext* self = static_cast<PngReadContext*>(png_get_io_ptr(png));
    const size_t n = readNoThrow(self->stream_, data, length, self->fault_);
    // libpng trusts the buffer to be full: a short read ends the decode.
    if (n != length) png_error(png, self->fault_.error ? "stream read failed" : "unexpected end of file");
}

void PngReadContext::errorHandler(png_structp png, png_const_charp message) {
    PngReadContext* self = static_cast<PngReadContext*>(png_get_error_ptr(png));
    if (self) {
        std::strncpy(self->message_, message ? message : "", sizeof(self->message_) - 1);
        if (!self->fault_.error) self->logMessage("errorhandler", 28, lang::log::ERROR, message);
    }
    png_longjmp(png, 1);
}

void PngReadContext::warningHandler(png_structp png, png_const_charp message) {
    PngReadContext* self = static_cast<PngReadContext*>(png_get_error_ptr(png));
    if (self) self->logMessage("warninghandler", 34, lang::log::WARNING, message);
}

void PngReadContext::logMessage(const char* function, int line, int level, const char* message) noexcept {
    try {
        lang::log::log("PNG", "img/source/ImageReader_png", function, line, level, "%s (offset %zd in file %s)",
                       message ? message : "", ssize_t(stream_->tell()), stream_->name().c_str());
    } catch (...) {
        lang::ignoreException();
    }
}

}  // namespace detail
}  // namespace img
