/*
 * Loads a bitmap font from JSON or a chunked binary file, then measures, places and draws text
 * with it. Loading makes a sprite sheet for each image named and cuts a sprite for each character,
 * with its pivot on the baseline; addGlyph files the sprite under its code point and raises the
 * font-wide ascent and descent. Measuring and drawing look glyphs up by code point, so a font that
 * is not loaded has no glyphs to draw. width and drawString walk the text in place through
 * forEachInRange, while the height methods decode it into a wide string with range. pieceSum,
 * asciiAdvances and lineWidth offer the same width in parts, for text measured piece by piece.
 */
#include <game/BitmapFont.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <game/ChunkReader.h>
#include <game/detail/CodePoints.h>
#include <game/detail/Numeric.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <io/ByteArrayInputStream.h>
#include <io/PathName.h>
#include <io/VirtualFileSystem.h>
#include <lang/Log.h>
#include <lang/Strings.h>
#include <util/JSON.h>

namespace game {

const lang::Identifier BitmapFont::PLACEHOLDER_GLYPH("<PLACEHOLDER_GLYPH>");

namespace {

constexpr uint32_t FONT = fourCC("FONT");

using detail::clampToInt32;

// Half the height (arithmetic shift) taken off the ascent: the centre line's offset.
int centreOffset(int ascending, int descending) {
    // The sum is taken in 64 bits so that it cannot overflow. With an ascent of 20 and a descent
    // of 5 the result is 20 - (25 >> 1) = 8: the text then reaches 12 above the anchor point and
    // 13 below it.
    return clampToInt32(static_cast<int64_t>(ascending) -
                        ((static_cast<int64_t>(ascending) + descending) >> 1));
}

// Blanks and line breaks, which do not count toward a text's height.
bool isBlank(wchar_t c) { return c == 10 || c == 13 || c == 32 || c == 8202; }

// Restores the draw state's rotation origin when drawing leaves, also by an exception.
class PivotRestore {
public:
    explicit PivotRestore(gr::Context::DrawState& state) : state_(state), saved_(state.pivot) {}
    ~PivotRestore() { state_.pivot = saved_; }
    const math::float2& saved() const { return saved_; }

private:
    // Held by reference, so the draw state must outlive this object.
    gr::Context::DrawState& state_;
    math::float2 saved_;
};

}  // namespace

BitmapFont::BitmapFont() = default;

BitmapFont::BitmapFont(gr::Context* context, const std::string& path) {
    lang::Ptr<io::InputStream> file = io::VirtualFileSystem::openInputStream(path, 1);
    std::vector<uint8_t> bytes(file->available());
    // read may deliver fewer bytes than available announced; trimming keeps the unused tail away
    // from the parser.
    bytes.resize(file->read(bytes.data(), bytes.size()));
    // Lets go of the stream before parsing, which needs only the bytes in memory.
    file = nullptr;
    io::ByteArrayInputStream memory(std::move(bytes));
    load(context, &memory, path);
}

BitmapFont::~BitmapFont() {
    // The lookup tables are emptied before the sheets their sprites were cut from.
    ascii_.fill(nullptr);
    glyphs_.clear();
    sheets_.clear();
}

void BitmapFont::load(gr::Context* context, io::InputStream* in, const std::string& path) {
    // The choice rests on the path alone, with case counting and a match anywhere in it; the
    // content is not looked at.
    if (path.find(".font.json") != std::string::npos) loadJSON(context, in, path);
    else loadChunkFile(context, in, path);
}

SpriteSheet* BitmapFont::appendSheet(gr::Context* context, const std::string& fontPath,
                                     const std::string& imageName) {
    // Image names are relative to the font file's folder, not to the working directory.
    const io::PathName folder = io::PathName(fontPath).getParent();
    const std::string imagePath = io::PathName(folder.path, imageName).path;
    lang::Ptr<gr::Image> image;
    // Without a context the sheet has no image, but its glyphs still get their sizes, so text can
    // be measured.
    if (context) image = context->createImage(imagePath);
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image.ptr());
    sheet->setImageName(imagePath);
    sheets_.push_back(sheet);
    return sheet.ptr();
}

// The baseline counts down from the glyph's top: height 30 with baseline 22 gives 22 above it and
// 8 below. The font-wide maxima only grow. When a code point comes twice, the later sprite takes
// over the lookup, while the earlier one's extent still counts in the maxima.
void BitmapFont::addGlyph(SpriteSheet* sheet, int codePoint, int x, int y, int width, int height, int baseline) {
    maxAscending_ = std::max(maxAscending_, baseline);
    maxDescending_ = std::max(maxDescending_, clampToInt32(static_cast<int64_t>(height) - baseline));
    Sprite* glyph = sheet->addSprite(std::to_string(codePoint), x, y, width, height, Sprite::UV_NORMAL, 0.f,
                                     static_cast<float>(baseline));
    glyphs_[codePoint] = glyph;
    // The sprite is entered in both tables, since getGlyph reads only this one for small code
    // points.
    if (codePoint >= 0 && codePoint < ASCII) ascii_[codePoint] = glyph;
    asciiAdvancesMade_ = false;
}

void BitmapFont::loadJSON(gr::Context* context, io::InputStream* in, const std::string& path) {
    const util::JSON root = util::JSON::parse(*in);
    // The type checks come before each lookup, so a root or meta that is not an object is reported
    // below as an invalid font.
    const util::JSON* meta = root.type() == util::JSON::Type::Object ? root.tryGet("meta") : nullptr;
    const util::JSON* type = meta && meta->type() == util::JSON::Type::Object ? meta->tryGet("type") : nullptr;
    if (!type || type->type() != util::JSON::Type::String || type->asString() != "font") {
        lang::log::log("", __FILE__, "loadJSON", __LINE__, lang::log::WARNING,
                       "Invalid font file, meta.type is missing \"%s\"", path.c_str());
        return;
    }
    // A single "image" wins over a "sheets" list; the list is read only when there is no such
    // string.
    if (const std::string* image = root.tryGetString("image")) {
        appendSheet(context, path, *image);
    } else if (const util::JSON* list = root.tryGet("sheets"); list && list->type() == util::JSON::Type::Array) {
        for (const util::JSON& entry : list->asArray()) appendSheet(context, path, entry.asString());
    }
    leading_ = root.getInt("leading");
    // leading_ sets the width of missing glyphs, so the cached ASCII widths are stale once it
    // changes.
    asciiAdvancesMade_ = false;
    tracking_ = root.getInt("tracking");
    for (const util::JSON& c : root.getArray("chars")) {
        const int x = c.getInt("x"), y = c.getInt("y"), width = c.getInt("width"), height = c.getInt("height");
        const int baseline = c.getInt("baseline"), codePoint = c.getInt("codePoint");
        const util::JSON* index = c.tryGet("sheetIndex");
        // Sheets are numbered from 1, and a glyph that gives no number belongs to the first. With
        // two sheets, index 2 picks sheets_[1], while 0 and 3 are skipped with a warning. A file
        // that names no image therefore loses all its glyphs.
        const int sheetIndex = index && index->type() == util::JSON::Type::Number ? c.getInt("sheetIndex") : 1;
        if (sheetIndex < 1 || static_cast<size_t>(sheetIndex) > sheets_.size()) {
            lang::log::log("", __FILE__, "loadJSON", __LINE__, lang::log::WARNING,
                           "Glyph %d of font file %s names no image (sheetIndex %d), skipped", codePoint,
                           path.c_str(), sheetIndex);
            continue;
        }
        addGlyph(sheets_[static_cast<size_t>(sheetIndex) - 1].ptr(), codePoint, x, y, width, height, baseline);
    }
}

void BitmapFont::loadChunkFile(gr::Context* context, io::InputStream* in, const std::string& path) {
    ChunkReader reader(in);
    // A stream with another magic is left without a message, and the font stays as it was.
    if (reader.readMagic() != ChunkReader::MAGIC_VX4T) return;
    reader.readDataSize("Malformed VX4T file: {0}");
    io::DataInputStream& data = reader.data();
    while (reader.nextChunk()) {
        if (reader.id() != FONT) {
            reader.skipChunk();
            continue;
        }
        const int version = reader.readVersion();
        if (version != 1 && version != 2) {
            // The version has been consumed by now, so the rest of the chunk is passed over with
            // this call and not with skipChunk.
            reader.skipAfterVersion();
            continue;
        }
        // Each chunk's glyphs are cut from the image that chunk names.
        SpriteSheet* sheet = appendSheet(context, path, reader.readString());
        // Leading and tracking belong to the whole font, so with several FONT chunks the last one
        // read decides.
        leading_ = data.readShort();
        asciiAdvancesMade_ = false;
        tracking_ = data.readShort();
        const int count = data.readShort();
        for (int i = 0; i < count; ++i) {
            // Version 1 stores 16 bits, read as signed; the cast brings the upper half back to
            // positive, so -1 becomes 65535. Version 2 stores the full 32 bits.
            const int codePoint = version == 1 ? static_cast<uint16_t>(data.readShort()) : data.readInt();
            // Each field is read in a declaration of its own, which fixes the order of the reads.
            // As arguments of addGlyph they could run in any order and mix up the fields.
            const int x = data.readShort(), y = data.readShort();
            const int width = data.readShort(), height = data.readShort();
            const int baseline = data.readShort();
            addGlyph(sheet, codePoint, x, y, width, height, baseline);
        }
    }
}

Sprite* BitmapFont::getGlyph(int codePoint) const {
    // Small code points take a direct array lookup. Others, negative ones included, go through the
    // map, and null means that the font has no such glyph.
    if (codePoint >= 0 && codePoint < ASCII) return ascii_[codePoint];
    auto it = glyphs_.find(codePoint);
    return it == glyphs_.end() ? nullptr : it->second;
}

std::wstring BitmapFont::range(const std::string& text, int start, int count) {
    if (text.empty()) return std::wstring();
    std::wstring codes = lang::toWString(text);
    // A negative start becomes 0 without shortening the count: start -2 with count 5 selects the
    // first five characters.
    start = std::max(start, 0);
    count = std::max(count, 0);
    clampRange(static_cast<int>(codes.size()), start, count);
    if (start == 0 && static_cast<size_t>(count) == codes.size()) return codes;
    return codes.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

// begin and end are byte offsets, not character numbers, so they must fall between characters.
// Sums of neighbouring pieces can be added and passed to lineWidth, which puts in the tracking
// once for the whole line.
IFont::WidthSum BitmapFont::pieceSum(const std::string& text, size_t begin, size_t end) {
    // The terms of width(), without the tracking.
    WidthSum sum;
    for (wchar_t c : lang::toWString(text.substr(begin, end - begin))) {
        const Sprite* glyph = getGlyph(static_cast<int>(c));
        sum.advance += glyph ? glyph->getWidth() : (leading_ > 0 ? leading_ / 3 : 10);
        ++sum.characters;
    }
    return sum;
}

const int64_t* BitmapFont::asciiAdvances() {
    // pieceSum's terms; a missing glyph takes the same stand-in width. Made once
    // after the glyphs are in (a new glyph makes it again).
    if (!asciiAdvancesMade_) {
        for (int c = 0; c < ASCII; ++c)
            asciiAdvances_[c] = ascii_[c] ? ascii_[c]->getWidth() : (leading_ > 0 ? leading_ / 3 : 10);
        asciiAdvancesMade_ = true;
    }
    // The pointer leads into the font's own table, so after a glyph or the leading changes, the
    // values are renewed only by calling this again.
    return asciiAdvances_.data();
}

// Tracking lies between characters, not after the last: three characters with an advance of 30 and
// a tracking of 2 give 30 + 2 * 2 = 34. Zero characters are handled apart, or the tracking would
// be counted minus one times.
int BitmapFont::lineWidth(int64_t advance, int64_t characters) {
    if (characters == 0) return 0;
    return clampToInt32(advance + static_cast<int64_t>(tracking_) * (characters - 1));
}

// The pivot's y is the glyph's baseline, so it splits the height into the parts above and below.
// Both start at 0, and text made up of blanks or missing glyphs leaves them there.
void BitmapFont::verticalExtent(const std::wstring& codes, int& above, int& below) const {
    above = 0;
    below = 0;
    for (wchar_t c : codes) {
        if (isBlank(c)) continue;
        const Sprite* glyph = getGlyph(static_cast<int>(c));
        if (!glyph) continue;
        above = std::max(above, glyph->getPivotY());
        below = std::max(below, glyph->getHeight() - glyph->getPivotY());
    }
}

int BitmapFont::getStringWidth(const std::string& text, int start, int count) {
    return width(text, start, count);
}

int BitmapFont::getStringHeight(const std::string& text, int start, int count) {
    const std::wstring codes = range(text, start, count);
    if (codes.empty()) return 0;
    int above, below;
    verticalExtent(codes, above, below);
    return clampToInt32(static_cast<int64_t>(above) + below);
}

// Uses the font-wide maxima, so unlike getStringHeight it is the same for each text.
int BitmapFont::getHeight() { return clampToInt32(static_cast<int64_t>(maxAscending_) + maxDescending_); }

template <class Visit>
void BitmapFont::forEachInRange(const std::string& text, int start, int count, Visit visit) {
    // range()'s code points, decoded in place: [start, start + count) with negative
    // values counting as 0 and the end clamped to the text.
    const int64_t first = std::max(start, 0);
    // The 64-bit sum keeps a very large start plus count from wrapping round.
    const int64_t end = first + std::max(count, 0);
    int64_t index = 0;
    detail::forEachCodePoint(text, [&](uint32_t c) {
        if (index >= end) return false;
        if (index++ >= first) visit(static_cast<int>(static_cast<wchar_t>(c)));
        return true;
    });
}

int BitmapFont::width(const std::string& text, int start, int count) const {
    int64_t sum = 0, characters = 0;
    forEachInRange(text, start, count, [&](int c) {
        const Sprite* glyph = getGlyph(c);
        // A missing glyph counts as a third of the leading, or 10 when the leading is not
        // positive: a leading of 24 gives 8. pieceSum and asciiAdvances use the same rule and must
        // change with it.
        sum += glyph ? glyph->getWidth() : (leading_ > 0 ? leading_ / 3 : 10);
        ++characters;
    });
    if (characters == 0) return 0;
    return clampToInt32(sum + static_cast<int64_t>(tracking_) * (characters - 1));
}

void BitmapFont::drawString(gr::Context* context, const std::string& text, int start, int count, float x, float y,
                            Anchor anchor, float scaleX, float scaleY) {
    if (text.empty()) return;
    // An empty range draws nothing and leaves the pivot as it was.
    gr::Context::DrawState& state = context->getDrawState();
    // The loop below overwrites the pivot for each glyph, so the caller's value is saved here and
    // serves as the fixed origin.
    const PivotRestore restore(state);
    const math::float2 origin = restore.saved();

    // Finds the baseline's y from the anchor. With an ascent of 20, TOP at scale 2 puts it 40
    // below y; BASELINE and VPIVOT leave it at y.
    float baseline = y;
    switch (anchor.vertical()) {
    case Anchor::TOP: baseline = y + static_cast<float>(maxAscending_) * scaleY; break;
    case Anchor::VCENTER:
        baseline = y + static_cast<float>(centreOffset(maxAscending_, maxDescending_)) * scaleY;
        break;
    case Anchor::BOTTOM: baseline = y - static_cast<float>(maxDescending_) * scaleY; break;
    default: break;
    }
    float penX = x;
    // The pen always runs left to right, so right and centred text starts further left by its
    // whole or half width, tracking included.
    if (anchor.horizontal() == Anchor::RIGHT) penX = x - static_cast<float>(width(text, start, count)) * scaleX;
    else if (anchor.horizontal() == Anchor::HCENTER)
        penX = x - static_cast<float>(width(text, start, count) >> 1) * scaleX;
    forEachInRange(text, start, count, [&](int c) {
        const Sprite* glyph = getGlyph(c);
        if (!glyph) return;
        // Keeps the whole text turning about one point. As the pen moves on, the pivot shrinks by
        // the same amount: with origin 0, x 100 and a glyph pivot of 0, a pen at 90 gives 10 and a
        // pen at 110 gives -10, both meaning 100.
        state.pivot = math::float2((origin.x + x) - penX + static_cast<float>(glyph->getPivotX()),
                                   (origin.y + y) - baseline + static_cast<float>(glyph->getPivotY()));
        glyph->drawScaled(context, Anchor(Anchor::VPIVOT, Anchor::HPIVOT), penX, baseline, scaleX, scaleY);
        penX += static_cast<float>(clampToInt32(static_cast<int64_t>(glyph->getWidth()) + tracking_)) * scaleX;
    });
}

// Gives the text's box relative to the drawing position, without scaling. v is the baseline's
// offset, found as in drawString, and the box top lies above it by this text's own ascent. With
// TOP, a font ascent of 20 and a text ascent of 14, the top is 20 - 14 = 6.
gr::Rect BitmapFont::getAnchorOffset(const std::string& text, Anchor anchor, int start, int count) {
    const int w = getStringWidth(text, start, count);
    const int h = getStringHeight(text, start, count);
    int left = 0;
    if (anchor.horizontal() == Anchor::RIGHT) left = clampToInt32(-static_cast<int64_t>(w));
    else if (anchor.horizontal() == Anchor::HCENTER) left = -(w >> 1);
    int v = 0;
    switch (anchor.vertical()) {
    case Anchor::TOP: v = maxAscending_; break;
    case Anchor::VCENTER: v = centreOffset(maxAscending_, maxDescending_); break;
    case Anchor::BOTTOM: v = clampToInt32(-static_cast<int64_t>(maxDescending_)); break;
    default: break;
    }
    int ascent, below;
    verticalExtent(range(text, start, count), ascent, below);
    const int64_t top = static_cast<int64_t>(v) - ascent;
    return gr::Rect(left, clampToInt32(top), clampToInt32(static_cast<int64_t>(left) + w), clampToInt32(top + h));
}

// Keeps the characters that have a glyph, in their order and with repeats. Blanks get no special
// treatment: a space without a glyph is dropped.
std::string BitmapFont::getAvailableCharacters(const std::string& text) {
    std::wstring kept;
    for (wchar_t c : lang::toWString(text))
        if (getGlyph(static_cast<int>(c))) kept.push_back(c);
    return lang::toUTF8(kept);
}

}  // namespace game
