// libpng read and info structures opened on a stream, with the error and warning
// handlers of the PNG decoder (see LibraryTrap.h for how errors end).
#pragma once

#include <img/detail/LibraryTrap.h>
#include <io/InputStream.h>

namespace img {
namespace detail {

class PngReadContext {
public:
    // Checks the 8-byte signature and creates the structures; io::IOException
    // "png_check_sig failed while loading \"{0}\". File is not png?" and the
    // creation failures.
    explicit PngReadContext(io::InputStream* in);
    ~PngReadContext();
    PngReadContext(const PngReadContext&) = delete;
    PngReadContext& operator=(const PngReadContext&) = delete;

    // Runs step under the error jump; on a libpng error throws the stream's own
    // exception if one caused it, else io::IOException with libpng's message.
    void run(void (*step)(png_structp, png_infop, void*), void* arg);

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    static void readData(png_structp png, png_bytep data, size_t length);
    static void errorHandler(png_structp png, png_const_charp message);
    static void warningHandler(png_structp png, png_const_charp message);
    void logMessage(const char* function, int line, int level, const char* message) noexcept;

    io::InputStream* stream_;
    StreamFault fault_;
    char message_[256] = {};
};

}  // namespace detail
}  // namespace img
