// libjpeg decompression from an io::InputStream through our own source manager
// (64 KB buffer; an end of file after the start yields a fake EOI marker).
#include <img/detail/ImageReader_jpg.h>

#include <cstring>

#include <io/IOException.h>
#include <lang/Format.h>

#include <jerror.h>

namespace img {
namespace detail {

namespace {

// libjpeg's fast Huffman decoder runs only while the buffer holds at least 512
// bytes per block of an MCU (up to 10 blocks); a 4 KB buffer would keep most of
// the data on its slow path.
const size_t kBufferSize = 64 * 1024;

// Working memory libjpeg may take (progressive files keep every coefficient of
// the image). Without backing store it then fails cleanly, so a small file that
// claims a huge progressive image cannot exhaust memory. 512 MB holds a
// progressive 8192 x 8192 4:2:0 image several times over.
const long kMaxLibraryMemory = 512L * 1024 * 1024;

struct JpegSource {
    jpeg_source_mgr pub;
    io::InputStream* stream;
    StreamFault* fault;
    JOCTET* buffer;
    bool startOfFile;
};

void initSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true; }

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t n = readNoThrow(src->stream, src->buffer, kBufferSize, *src->fault);
    if (src->fault->error) ERREXIT(cinfo, JERR_FILE_READ);
    if (n == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(n) > src->bytes_in_buffer) {
        n -= long(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= size_t(n);
}

void termSource(j_decompress_ptr) {}

struct OpenStep {
    jpeg_decompress_struct* cinfo;
    io::InputStream* stream;
    StreamFault* fault;
    bool* created;
};

void openStep(void* p) {
    OpenStep* s = static_cast<OpenStep*>(p);
    jpeg_create_decompress(s->cinfo);
    *s->created = true;
    s->cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
    JpegSource* src = static_cast<JpegSource*>(
        (*s->cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(s->cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
    src->buffer = static_cast<JOCTET*>(
        (*s->cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(s->cinfo), JPOOL_PERMANENT, kBufferSize));
    src->stream = s->stream;
    src->fault = s->fault;
    src->startOfFile = true;
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    s->cinfo->src = &src->pub;
    jpeg_read_header(s->cinfo, TRUE);
    jpeg_start_decompress(s->cinfo);
}

struct RowStep {
    jpeg_decompress_struct* cinfo;
    JSAMPROW row;
    JDIMENSION lines;
};

void rowStep(void* p) {
    RowStep* s = static_cast<RowStep*>(p);
    s->lines = jpeg_read_scanlines(s->cinfo, &s->row, 1);
}

void finishStep(void* p) { jpeg_finish_decompress(static_cast<jpeg_decompress_struct*>(p)); }

const char* colorSpaceName(int space) {
    switch (space) {
        case JCS_GRAYSCALE: return "JCS_GRAYSCALE";
        case JCS_RGB: return "JCS_RGB";
        case JCS_YCbCr: return "JCS_YCbCr";
        case JCS_CMYK: return "JCS_CMYK";
        case JCS_YCCK: return "JCS_YCCK";
        default: return "JCS_UNKNOWN";
    }
}

}  // namespace

ImageReader_jpg::ImageReader_jpg(const lang::Ptr<io::InputStream>& in) : ImageReader(in) {
    std::memset(&cinfo_, 0, sizeof(cinfo_));
    cinfo_.err = initJpegErrors(err_);
    OpenStep step = {&cinfo_, stream.ptr(), &fault_, &created_};
    if (!jpegProtected(err_, openStep, &step)) fail();
    const int space = cinfo_.out_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB) {
        jpeg_destroy_decompress(&cinfo_);
        created_ = false;
        throw io::IOException(lang::Format("Unsupported JPEG format '{0}' in input '{1}'!", colorSpaceName(space),
                                           stream->name()));
    }
    width = cinfo_.output_width;
    height = cinfo_.output_height;
    rowBytes_ = size_t(width) * size_t(cinfo_.output_components);
    format = space == JCS_GRAYSCALE ? SurfaceFormat::L8 : SurfaceFormat::B8G8R8;
}

ImageReader_jpg::~ImageReader_jpg() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
}

void ImageReader_jpg::fail() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
    created_ = false;
    fault_.rethrowIfAny();
    throw io::IOException("Error while reading JPEG.");
}

void ImageReader_jpg::readSurface(void* dst, size_t dstSize, uint32_t, SurfaceFormat dstFormat, size_t dstPitch,
                                  void* dstPalette, SurfaceFormat dstPaletteFormat) {
    if (!created_) throw io::IOException("Error while reading JPEG.");
    const size_t pitch = resolvePitch(dstFormat, width, dstPitch);
    checkDestination(dstSize, width, height, dstFormat, pitch);
    // In the decoder's own format the rows go straight into dst (each dst row
    // holds rowBytes_, see checkDestination); otherwise through a row buffer.
    const bool direct = dstFormat == format && pitch >= rowBytes_;
    std::vector<uint8_t> row(direct ? 0 : rowBytes_);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = static_cast<uint8_t*>(dst) + y * pitch;
        RowStep step = {&cinfo_, direct ? out : row.data(), 0};
        if (!jpegProtected(err_, rowStep, &step) || step.lines != 1) {
            // The decompressor stays usable only for destruction.
            jpeg_abort(reinterpret_cast<j_common_ptr>(&cinfo_));
            fail();
        }
        if (!direct)
            dstFormat.copyPixels(out, &dstPaletteFormat, dstPalette, format, row.data(), nullptr, nullptr, width);
    }
    if (!jpegProtected(err_, finishStep, &cinfo_)) fail();
}

}  // namespace detail
}  // namespace img
