/*
 * Finds font files by name and turns texts into widths and pixels with FreeType. A lookup first
 * walks the font folders for a file named after the font, then falls back on a fontconfig list
 * that is read once and kept for the process. A FreeTypeFace opens the found file through a stream
 * of positioned reads, fixes the pixel size and takes its metrics. Measuring and rendering then
 * step by the same cached advances, so a measured width agrees with the pen's path. Loading an
 * advance and rendering a glyph share the face's one glyph slot, which makes their order matter.
 */
#include <game/detail/FreeTypeFace.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

#include <game/detail/CodePoints.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Strings.h>

namespace game {
namespace detail {

namespace {

// One listed face, held as plain copies so that nothing here points into fontconfig's memory.
struct InstalledFont {
    std::string family;
    std::string postscriptName;
    std::vector<std::string> fullNames;
    FontFile file;
};

// The string fontconfig hands out belongs to the pattern, so it is copied before the font set is
// destroyed. A missing value gives an empty string, which the full-name loop uses as its end mark.
std::string fcString(FcPattern* pattern, const char* object, int n) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) return std::string();
    return reinterpret_cast<const char*>(value);
}

// The list is built once, on the first call. If fontconfig cannot start, the empty list is kept
// for the rest of the process.
const std::vector<InstalledFont>& installedFonts() {
    static const std::vector<InstalledFont> fonts = [] {
        std::vector<InstalledFont> out;
        if (!FcInit()) return out;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects =
            FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FILE, FC_INDEX, static_cast<char*>(nullptr));
        // The empty pattern matches every font. The result may be null, hence the checks on set
        // below.
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            InstalledFont f;
            f.family = fcString(font, FC_FAMILY, 0);
            f.postscriptName = fcString(font, FC_POSTSCRIPT_NAME, 0);
            for (int n = 0;; ++n) {
                std::string full = fcString(font, FC_FULLNAME, n);
                if (full.empty()) break;
                f.fullNames.push_back(std::move(full));
            }
            f.file.path = fcString(font, FC_FILE, 0);
            int index = 0;
            if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) f.file.index = index;
            // A face without a file cannot be opened, and one without a PostScript name has
            // nothing to be listed under, so both are left out.
            if (!f.file.path.empty() && !f.postscriptName.empty()) out.push_back(std::move(f));
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // Everything needed is copied: fontconfig's caches are not kept to the exit.
        FcFini();
        // Families in the order fontconfig first names them, fonts in order within.
        std::vector<std::string> families;
        for (const InstalledFont& f : out)
            if (std::find(families.begin(), families.end(), f.family) == families.end()) families.push_back(f.family);
        // Sorting by the family's position in the list, stably, gathers families without
        // reordering their fonts: A1, B1, A2 becomes A1, A2, B1. Every family was entered above,
        // so neither search runs off the end.
        std::stable_sort(out.begin(), out.end(), [&](const InstalledFont& a, const InstalledFont& b) {
            return std::find(families.begin(), families.end(), a.family) <
                   std::find(families.begin(), families.end(), b.family);
        });
        return out;
    }();
    return fonts;
}

// The process's FreeType library, made on first use and kept to the end.
FT_Library library() {
    // A throw leaves the static uninitialised, so the next call tries again.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw lang::Exception("FreeType could not be initialised");
        return l;
    }();
    return lib;
}

// Clamps to 0..1 before scaling, so rounding errors cannot wrap the byte; 0.5 gives 127.5, which
// rounds to 128.
inline uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); }

// Source-over of a colour at a coverage into a premultiplied RGBA pixel.
void blend(uint8_t* px, const gr::Color& c, int coverage) {
    // Coverage scales the colour's own alpha. An opaque colour at coverage 128 has a = 0.502, so
    // over an empty pixel alpha becomes 128, and over an opaque one it stays 255. The colour is
    // multiplied by a here, while the pixel's channels already carry their alpha and are only
    // scaled by keep.
    const double a = c.getAlpha() * coverage / 255.0;
    const double keep = 1.0 - a;
    px[0] = toByte(c.getRed() * a + px[0] / 255.0 * keep);
    px[1] = toByte(c.getGreen() * a + px[1] / 255.0 * keep);
    px[2] = toByte(c.getBlue() * a + px[2] / 255.0 * keep);
    px[3] = toByte(a + px[3] / 255.0 * keep);
}

// The folders fontconfig's default configuration reads fonts from, in its order
// (the system's before the user's).
std::vector<std::filesystem::path> fontFolders() {
    std::vector<std::filesystem::path> out{"/usr/share/fonts", "/usr/local/share/fonts"};
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    if (home && *home) out.emplace_back(std::filesystem::path(home) / ".fonts");
    // XDG_DATA_HOME replaces ~/.local/share rather than adding to it; an empty variable counts as
    // unset.
    if (data && *data) out.emplace_back(std::filesystem::path(data) / "fonts");
    else if (home && *home) out.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    return out;
}

// A font file read through positioned reads, where FreeType's own stream maps the
// whole file: only the tables and glyphs it loads (copied into its frames) then
// cost memory, not the pages of a mapping.
unsigned long readFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const int fd = static_cast<int>(stream->descriptor.value);
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: 0 when it lands in the file
    unsigned long done = 0;
    // pread may return fewer bytes than asked, so it is repeated until the count is met. An
    // interrupted call is retried; the end of the file or another error stops the loop, and
    // FreeType sees the short count as a failed read.
    while (done < count) {
        const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

// FreeType closes the stream with the face (and when opening fails): the file and
// the stream record end here.
void closeFontFile(FT_Stream stream) {
    ::close(static_cast<int>(stream->descriptor.value));
    delete stream;
}

// Returns FreeType's error code, 0 on success. Until the stream exists the descriptor is closed
// here; once FT_Open_Face has the stream, closeFontFile releases both, so the caller only has to
// finish the face.
FT_Error openFace(const std::string& path, int index, FT_Face* face) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    FT_Stream stream = new FT_StreamRec();
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->descriptor.value = fd;
    stream->read = readFontFile;
    stream->close = closeFontFile;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;
    return FT_Open_Face(library(), &args, index, face);
}

// The PostScript name of the first face of a font file; empty when FreeType cannot
// open it.
std::string postscriptNameOf(const std::string& path) {
    FT_Face face = nullptr;
    if (openFace(path, 0, &face) != 0) return std::string();
    const char* name = FT_Get_Postscript_Name(face);
    std::string out = name ? name : "";
    FT_Done_Face(face);
    return out;
}

// A font file named after the font (as "DejaVuSans.ttf" holds the face
// "DejaVuSans") in the font folders, whose face has that PostScript name. Reading
// fontconfig's configuration costs several milliseconds at start-up; a name found
// this way needs none of it. Not found: the caller asks fontconfig.
bool findNamedFontFile(const std::string& name, FontFile& out) {
    // A stem is a single path component, so a name with a slash could never match and the walk is
    // spared.
    if (name.find('/') != std::string::npos || name == "." || name == "..") return false;
    static const char* const EXTENSIONS[] = {".ttf", ".otf"};
    for (const std::filesystem::path& folder : fontFolders()) {
        // A folder that is missing or unreadable sets the error, which ends its loop at once and
        // moves on to the next folder.
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        // Font packages nest a folder or two deep (truetype/dejavu/); deeper trees are
        // left to fontconfig.
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // Entries at depth 3 are still looked at but not entered: a/b/c/X.ttf below a font
            // folder can be found, a/b/c/d/X.ttf cannot.
            if (it.depth() >= 3) it.disable_recursion_pending();
            const std::filesystem::path& path = it->path();
            if (path.stem() != name) continue;
            const std::string extension = path.extension().string();
            if (std::find(std::begin(EXTENSIONS), std::end(EXTENSIONS), extension) == std::end(EXTENSIONS)) continue;
            // Opening the face is the costly check, so it comes after the stem and extension have
            // matched. It guards against a file whose name differs from the font inside it.
            if (!it->is_regular_file(error) || postscriptNameOf(path.string()) != name) continue;
            out.path = path.string();
            // Only the first face's name was compared, so the index has to be 0.
            out.index = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

// The fontconfig list is built only if no file is named after the font. Full names such as "DejaVu
// Sans Bold" are matched only there. The first match in list order wins, and out is left untouched
// when the result is false.
bool findFontFile(const std::string& name, FontFile& out) {
    if (name.empty()) return false;
    if (findNamedFontFile(name, out)) return true;
    for (const InstalledFont& f : installedFonts()) {
        if (f.postscriptName == name || std::find(f.fullNames.begin(), f.fullNames.end(), name) != f.fullNames.end()) {
            out = f.file;
            return true;
        }
    }
    return false;
}

// One entry per listed face, in the order of installedFonts; repeated names are not removed.
const std::vector<std::string>& installedFontNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const InstalledFont& f : installedFonts()) out.push_back(f.postscriptName);
        return out;
    }();
    return names;
}

// Keeps the FreeType types out of the header. It owns both handles, and either may be null when
// construction or stroker creation failed.
struct FreeTypeFace::Face {
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    ~Face() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }
};

FreeTypeFace::FreeTypeFace(const FontFile& file, int pixelSize) : face_(new Face) {
    // The table has no initialiser of its own, and advance() takes any value from 0 up as loaded,
    // so it must be filled before the first lookup.
    std::fill(std::begin(asciiAdvances_), std::end(asciiAdvances_), -1L);
    if (openFace(file.path, file.index, &face_->face) != 0)
        throw lang::Exception(lang::Format("Font file {0} cannot be read", file.path));
    // A width of 0 means the same as the height. The size is held within 1..4096, and the metrics
    // below are valid only once it is set.
    FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(std::max(1, std::min(pixelSize, 4096))));
    const FT_Size_Metrics& m = face_->face->size->metrics;
    // Metrics are 26.6 fixed point: 1216 is 19 pixels. FreeType's descender is negative below the
    // baseline, so -320 becomes 5.
    ascender_ = m.ascender / 64.0;
    descender_ = -m.descender / 64.0;
    lineHeight_ = m.height / 64.0;
    // From the design units: the rounded size metrics can make the gap -1.
    const FT_Face f = face_->face;
    // The descender is negative, so adding it subtracts its depth: height 1100, ascender 800,
    // descender -200 and 1000 units per em at 20 pixels give 100 * 20 / 1000 = 2. A face without
    // design units keeps a leading of 0.
    if (f->units_per_EM > 0)
        leading_ = static_cast<double>(f->height - f->ascender + f->descender) * m.y_ppem / f->units_per_EM;
}

// Defined here because the unique_ptr needs the complete Face to delete it.
FreeTypeFace::~FreeTypeFace() = default;

// Loads the glyph into the face's slot, replacing whatever was there. A code point that fails to
// load is cached as 0 too, so it is not tried again.
long FreeTypeFace::loadAdvance(uint32_t codePoint) {
    auto it = advances_.find(codePoint);
    if (it != advances_.end()) return it->second;
    long a = 0;
    if (FT_Load_Char(face_->face, codePoint, FT_LOAD_DEFAULT) == 0) a = face_->face->glyph->advance.x;
    if (codePoint < ASCII)
        asciiAdvances_[codePoint] = a;
    else
        advances_.emplace(codePoint, a);
    return a;
}

// Sums whole 26.6 advances and divides once, so fractions are not lost per glyph. With advances
// 640 for a and b and 512 for c, "ab\nc" gives max(1280, 512) / 64 = 20.
void FreeTypeFace::measure(const std::string& text, double& width, double& height) {
    long widest = 0, line = 0;
    forEachCodePoint(text, [&](uint32_t c) {
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += advance(c);
        }
        return true;
    });
    // The last line has no newline to close it, so it is compared here.
    widest = std::max(widest, line);
    width = widest / 64.0;
    height = lineHeight_;
}

void FreeTypeFace::render(const std::string& text, uint8_t* pixels, int width, int height, size_t pitch,
                          int strokeWidth, const gr::Color& fill, const gr::Color& stroke) {
    const std::wstring codes = lang::toWString(text);
    // The stroker is made on the first stroked text and then kept with the face.
    if (strokeWidth >= 1 && !face_->stroker) {
        if (FT_Stroker_New(library(), &face_->stroker) != 0) face_->stroker = nullptr;
    }
    // Draws the whole text once, as outline or as fill. Both passes use the same offset and pen
    // steps, so they line up.
    auto pass = [&](bool outline) {
        const gr::Color& colour = outline ? stroke : fill;
        if (outline)
            FT_Stroker_Set(face_->stroker, static_cast<FT_Fixed>(strokeWidth) * 64, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        const int offset = strokeWidth >= 1 ? strokeWidth : 0;
        long penX = 0;
        int lineIndex = 0;
        for (wchar_t c : codes) {
            if (c == L'\n') {
                penX = 0;
                ++lineIndex;
                continue;
            }
            // Must come before the load below: an advance not yet cached loads its glyph into the
            // same slot.
            const long step = advance(static_cast<uint32_t>(c));
            // Embedded bitmaps are refused because only an outline glyph can be stroked. A glyph
            // that cannot be loaded still moves the pen, as it does in measure.
            if (FT_Load_Char(face_->face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
                penX += step;
                continue;
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face_->face->glyph, &glyph) != 0) {
                penX += step;
                continue;
            }
            // The last argument lets the call free the glyph it replaces; the conversion to a
            // bitmap below does the same.
            if (outline && glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Glyph_Stroke(&glyph, face_->stroker, 1);
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
                // With a stroke of 2, line height 23 and ascender 19, the second line's baseline
                // is 2 + 23 + 19 = 44; a bitmap whose top is 14 above it starts at row 30.
                const long baseline = std::lround(offset + lineIndex * lineHeight_ + ascender_);
                // The shift drops the pen's fraction: 1290 becomes pixel 20. The glyph's own left
                // bearing may be negative, so the result can lie outside the buffer.
                const long left = offset + (penX >> 6) + bitmapGlyph->left;
                const long top = baseline - bitmapGlyph->top;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    const long y = top + static_cast<long>(row);
                    if (y < 0 || y >= height) continue;
                    const uint8_t* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        const long x = left + static_cast<long>(col);
                        // Clipping per pixel lets glyphs hang over any edge, and zero coverage
                        // would leave the pixel as it is.
                        if (x < 0 || x >= width || src[col] == 0) continue;
                        blend(pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, colour, src[col]);
                    }
                }
            }
            // Frees the bitmap glyph, or the earlier glyph if the conversion failed.
            FT_Done_Glyph(glyph);
            penX += step;
        }
    };
    // The outline goes first because its band also covers the inner edge of each letter, which the
    // fill then paints over. Without a stroker only the fill is drawn, still moved by strokeWidth.
    if (strokeWidth >= 1 && face_->stroker) pass(true);
    pass(false);
}

}  // namespace detail
}  // namespace game
