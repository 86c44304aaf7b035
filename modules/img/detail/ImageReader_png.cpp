// PNG header handling and row decoding; every libpng call that can fail runs
// through PngReadContext::run.
#include <img/detail/ImageReader_png.h>

#include <io/IOException.h>
#include <lang/Format.h>

namespace img {
namespace detail {

namespace {

struct Header {
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
};

void readInfo(png_structp png, png_infop info, void* p) {
    Header* h = static_cast<Header*>(p);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &h->interlace, nullptr, nullptr);
}

void updateInfo(png_structp png, png_infop info, void* p) {
    Header* h = static_cast<Header*>(p);
    if (h->bitDepth < 8) png_set_expand(png);
    // Lets png_read_image deliver the finished rows of an interlaced image.
    if (h->interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &h->interlace, nullptr, nullptr);
}

struct Rows {
    png_bytep row;       // one row, or
    png_bytepp rows;     // every row of the image
};

void readRow(png_structp png, png_infop, void* p) { png_read_row(png, static_cast<Rows*>(p)->row, nullptr); }
void readImage(png_structp png, png_infop, void* p) { png_read_image(png, static_cast<Rows*>(p)->rows); }

}  // namespace

ImageReader_png::ImageReader_png(const lang::Ptr<io::InputStream>& in) : ImageReader(in) {
    context_ = std::make_unique<PngReadContext>(stream.ptr());
    Header h = {};
    context_->run(readInfo, &h);
    if (h.bitDepth > 8)
        throw io::IOException(lang::Format(
            "Attempting to load PNG with unsupported larger than 8-bit color depth\nInput: {0}", stream->name()));
    context_->run(updateInfo, &h);
    switch (h.colorType) {
        case PNG_COLOR_TYPE_GRAY: format = SurfaceFormat::L8; break;
        case PNG_COLOR_TYPE_RGB: format = SurfaceFormat::B8G8R8; break;
        case PNG_COLOR_TYPE_PALETTE: format = SurfaceFormat::P8; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: format = SurfaceFormat::A8L8; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: format = SurfaceFormat::A8B8G8R8; break;
        default: break;
    }
    png_structp png = context_->png;
    png_infop info = context_->info;
    if (h.colorType == PNG_COLOR_TYPE_PALETTE) {
        // A8R8G8B8 (bytes B, G, R, A). All 256 entries exist, so any index a pixel
        // holds is inside the palette.
        paletteFormat = SurfaceFormat::A8R8G8B8;
        palette.assign(256 * 4, 0);
        png_colorp colors = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colors, &count) && colors) {
            for (int i = 0; i < count && i < 256; ++i) {
                palette[i * 4 + 0] = colors[i].blue;
                palette[i * 4 + 1] = colors[i].green;
                palette[i * 4 + 2] = colors[i].red;
                palette[i * 4 + 3] = 255;
            }
        }
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) &&
            alphas) {
            for (int i = 0; i < alphaCount && i < 256; ++i) palette[i * 4 + 3] = alphas[i];
        }
    }
    width = h.width;
    height = h.height;
    interlaced_ = h.interlace != PNG_INTERLACE_NONE;
    rowBytes_ = format.getMemoryUsage(width, 1);
    // Never smaller than what libpng writes into a row.
    const size_t libRow = png_get_rowbytes(png, info);
    if (libRow > rowBytes_) rowBytes_ = libRow;
}

ImageReader_png::~ImageReader_png() = default;

void ImageReader_png::readSurface(void* dst, size_t dstSize, uint32_t, SurfaceFormat dstFormat, size_t dstPitch,
                                  void* dstPalette, SurfaceFormat dstPaletteFormat) {
    const size_t pitch = resolvePitch(dstFormat, width, dstPitch);
    checkDestination(dstSize, width, height, dstFormat, pitch);
    // libpng's state allows one pass over the rows.
    if (done_) throw io::IOException(lang::Format("PNG image \"{0}\" has already been read", stream->name()));
    done_ = true;
    const SurfaceFormat* pf = sourcePaletteFormat();
    const uint8_t* pal = getPalette();
    if (interlaced_) {
        std::vector<uint8_t> image(rowBytes_ * height);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; ++y) rows[y] = image.data() + y * rowBytes_;
        Rows r = {nullptr, rows.data()};
        context_->run(readImage, &r);
        dstFormat.copyRect(dst, pitch, &dstPaletteFormat, dstPalette, format, image.data(), rowBytes_, pf, pal, width,
                           height);
        return;
    }
    // In the decoder's own format libpng writes straight into dst when a dst row
    // holds all it writes (see checkDestination); otherwise through a row buffer.
    const bool direct = dstFormat == format && rowBytes_ == format.getMemoryUsage(width, 1) && pitch >= rowBytes_;
    std::vector<uint8_t> row(direct ? 0 : rowBytes_);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = static_cast<uint8_t*>(dst) + y * pitch;
        Rows r = {direct ? out : row.data(), nullptr};
        context_->run(readRow, &r);
        if (!direct) dstFormat.copyPixels(out, &dstPaletteFormat, dstPalette, format, row.data(), pf, pal, width);
    }
}

}  // namespace detail
}  // namespace img
