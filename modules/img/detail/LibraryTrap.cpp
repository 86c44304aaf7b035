// The setjmp frames and error handlers of LibraryTrap.h. The protected runners
// below contain nothing but setjmp and the call: no C++ object lives in them.
#include <img/detail/LibraryTrap.h>

#include <cstring>

#include <io/InputStream.h>
#include <io/OutputStream.h>

namespace img {
namespace detail {

// Carries errors both ways between C++ streams and C libraries. The NoThrow functions park a
// stream exception in a StreamFault and return a plain failure, and rethrowIfAny raises it once
// control is back in C++ code. The protected runners return false when an error handler jumps to
// them; initJpegErrors must have filled the manager before jpegProtected is used.
void StreamFault::rethrowIfAny() const {
    if (error) std::rethrow_exception(error);
}

size_t readNoThrow(io::InputStream* in, void* buffer, size_t n, StreamFault& fault) noexcept {
    try {
        return in->read(buffer, n);
    } catch (...) {
        if (!fault.error) fault.error = std::current_exception();
        return 0;
    }
}

bool writeNoThrow(io::OutputStream* out, const void* data, size_t n, StreamFault& fault) noexcept {
    try {
        return out->write(data, n) == n;
    } catch (...) {
        if (!fault.error) fault.error = std::current_exception();
        return false;
    }
}

bool pngProtected(png_structp png, png_infop info, void (*step)(png_structp, png_infop, void*), void* arg) {
    // Set anew for each step, because a jump into a frame that has already returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    step(png, info, arg);
    return true;
}

namespace {

void jpegErrorExit(j_common_ptr cinfo) {
    // The cast relies on pub being the manager's first member.
    JpegErrorManager* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void jpegSilent(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* initJpegErrors(JpegErrorManager& err) {
    std::memset(&err, 0, sizeof(err));
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegSilent;
    return &err.pub;
}

bool jpegProtected(JpegErrorManager& err, void (*step)(void*), void* arg) {
    if (setjmp(err.jump)) return false;
    step(arg);
    return true;
}

}  // namespace detail
}  // namespace img
