// JPEG encoding through libjpeg with our own destination manager: 16384-byte
// buffer from the image pool, flushed to the stream when full and at the end.
#include <img/detail/ImageWriters.h>

#include <cstring>
#include <vector>

#include <img/detail/LibraryTrap.h>
#include <io/IOException.h>
#include <lang/Format.h>

#include <jerror.h>

namespace img {
namespace detail {

namespace {

// Converts the caller's pixels to packed R, G, B rows, then runs the whole libjpeg sequence as one
// step under jpegProtected. writeJPEG keeps the vector, the compressor and the fault in its own
// frame and passes pointers through Encode, so an error jump out of encodeStep skips no
// destructor. The destination callbacks turn a failed stream write into a libjpeg error.
const size_t kBufferSize = 16384;

// pub must stay the first member: libjpeg keeps a pointer to it, and the callbacks cast that
// pointer back to the whole struct.
struct JpegDestination {
    jpeg_destination_mgr pub;
    io::OutputStream* out;
    StreamFault* fault;
    JOCTET* buffer;
};

void initDestination(j_compress_ptr cinfo) {
    JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    d->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBufferSize;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // The full buffer is written whatever free_in_buffer says, because libjpeg does not promise
    // that the field is up to date in this call.
    if (!writeNoThrow(d->out, d->buffer, kBufferSize, *d->fault)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    JpegDestination* d = reinterpret_cast<JpegDestination*>(cinfo->dest);
    // Only the used part is left to write: with 16000 bytes free, n is 384.
    const size_t n = kBufferSize - d->pub.free_in_buffer;
    if (n > 0 && !writeNoThrow(d->out, d->buffer, n, *d->fault)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

struct Encode {
    jpeg_compress_struct* cinfo;
    io::OutputStream* out;
    StreamFault* fault;
    bool* created;
    const uint8_t* rgb;  // rows of width x 3 bytes R, G, B
    uint32_t width, height;
    int quality;
};

void encodeStep(void* p) {
    Encode* e = static_cast<Encode*>(p);
    jpeg_compress_struct* c = e->cinfo;
    jpeg_CreateCompress(c, JPEG_LIB_VERSION, sizeof(*c));
    *e->created = true;
    // The permanent pool keeps this struct until jpeg_destroy_compress, while the buffer from the
    // image pool goes when the image is finished.
    JpegDestination* d = static_cast<JpegDestination*>(
        (*c->mem->alloc_small)(reinterpret_cast<j_common_ptr>(c), JPOOL_PERMANENT, sizeof(JpegDestination)));
    d->out = e->out;
    d->fault = e->fault;
    d->buffer = nullptr;
    d->pub.init_destination = initDestination;
    d->pub.empty_output_buffer = emptyOutputBuffer;
    d->pub.term_destination = termDestination;
    c->dest = &d->pub;
    c->image_width = e->width;
    c->image_height = e->height;
    c->input_components = 3;
    c->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because the
    // defaults would overwrite its tables.
    jpeg_set_defaults(c);
    jpeg_set_quality(c, e->quality, TRUE);
    jpeg_start_compress(c, TRUE);
    while (c->next_scanline < c->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(e->rgb + size_t(c->next_scanline) * e->width * 3);
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
}

}  // namespace

void writeJPEG(io::OutputStream* out, const void* pixels, uint32_t width, uint32_t height, SurfaceFormat format,
               int quality) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    SurfaceFormat(SurfaceFormat::B8G8R8)
        .copyRect(rgb.data(), size_t(width) * 3, nullptr, nullptr, format, pixels, format.getMemoryUsage(width, 1),
                  nullptr, nullptr, width, height);
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof(cinfo));
    JpegErrorManager err;
    cinfo.err = initJpegErrors(err);
    StreamFault fault;
    bool created = false;
    Encode e = {&cinfo, out, &fault, &created, rgb.data(), width, height, quality};
    const bool ok = jpegProtected(err, encodeStep, &e);
    // Runs after success and failure alike, but only if jpeg_CreateCompress completed.
    if (created) jpeg_destroy_compress(&cinfo);
    if (ok) return;
    // A stream exception is the real cause of the libjpeg error it triggered, so it takes
    // precedence.
    fault.rethrowIfAny();
    throw io::IOException(lang::Format("Error while writing JPEG \"{0}\": {1}", out->name(), err.message));
}

}  // namespace detail
}  // namespace img
