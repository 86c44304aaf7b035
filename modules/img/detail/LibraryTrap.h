// How libpng and libjpeg errors reach our callers (one scheme for both).
//
// Both libraries require that their error handler never returns into them. We
// do not throw C++ exceptions through their C frames. Instead every library call
// that can fail runs inside pngProtected / jpegProtected: a C-style frame that
// calls setjmp and then the library, and holds no C++ object needing destruction.
// The error handlers record the library's message and longjmp back to that
// frame, which returns false; the caller, back in ordinary C++ code, destroys the
// library state and throws io::IOException (or rethrows the stream's exception).
// Our own callbacks into C++ (stream reads and writes) catch every exception,
// store it in a StreamFault and report a library error instead, so a longjmp
// never crosses a C++ frame with live objects, and exceptions never cross C code.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>

#include <jpeglib.h>
#include <png.h>

namespace io {
class InputStream;
class OutputStream;
}

namespace img {
namespace detail {

// The first exception a stream threw inside a library callback.
struct StreamFault {
    std::exception_ptr error;
    // Rethrows the stored exception, if any.
    void rethrowIfAny() const;
};

// read/write that never throw: exceptions go into fault. read returns the count
// read (0 on an exception); write returns false on an exception or a short write.
size_t readNoThrow(io::InputStream* in, void* buffer, size_t n, StreamFault& fault) noexcept;
bool writeNoThrow(io::OutputStream* out, const void* data, size_t n, StreamFault& fault) noexcept;

// Runs step(png, info, arg) with png's error jump set. Returns false when libpng
// reported an error (the error function must end with png_longjmp).
bool pngProtected(png_structp png, png_infop info, void (*step)(png_structp, png_infop, void*), void* arg);

// libjpeg error manager whose error_exit saves the message and jumps back.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Fills err (silent warnings, jumping error_exit) and returns its jpeg_error_mgr.
jpeg_error_mgr* initJpegErrors(JpegErrorManager& err);

// Runs step(arg) with err's jump set. Returns false when libjpeg called error_exit.
bool jpegProtected(JpegErrorManager& err, void (*step)(void*), void* arg);

}  // namespace detail
}  // namespace img
