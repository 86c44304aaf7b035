/*
 * Builds sprite sheets, composite sets and a composite index from JSON documents. The path and
 * stream forms parse their input and hand the document to static readers, which can also be called
 * with a document parsed elsewhere. Atlases go through readAtlas, once per sheet, and composites
 * through readCompositeSet, which resolves each item's sprite in the given sheets, so those must
 * be loaded first. Both check the tool named in "meta" and throw for one they do not support. The
 * index reader needs no sheets, because it copies the items without resolving them.
 */
#include <game/SheetLoaderJSON.h>

#include <memory>

#include <game/CompoSpriteSet.h>
#include <game/detail/FindSprite.h>
#include <game/detail/JsonFields.h>
#include <io/InputStream.h>
#include <io/PathName.h>
#include <io/VirtualFileSystem.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace game {

namespace {

constexpr float DEGREES_TO_RADIANS = static_cast<float>(3.14159265358979323846 / 180.0);

// The stream is needed just for the parse and is released on return; the document is returned by
// value.
util::JSON parseFile(const std::string& path) {
    const lang::Ptr<io::InputStream> in =
        io::VirtualFileSystem::openInputStream(path, io::VirtualFileSystem::SCHEME_BUNDLE);
    return util::JSON::parse(*in);
}

// The atlas tool writes one of its two web addresses, the longer one with its
// trailing blank; both are compared exactly.
bool atlasAppAccepted(const std::string& app) {
    // The first name must match the whole text here, while checkCompositeApp accepts it anywhere
    // in the text.
    return app == "Dresselt" || app.find("Adobe") != std::string::npos || app == "http://www.texturepacker.com" ||
           app == "http://www.codeandweb.com/texturepacker ";
}

// The document's "meta"."app" must name a composite-writing tool.
void checkCompositeApp(const util::JSON& document) {
    const std::string& app = document.at("meta").getString("app");
    if (app.find("Adobe") == std::string::npos && app.find("Dresselt") == std::string::npos)
        throw lang::Exception("Unsupported JSON composprite format");
}

// (element 0, element 1) of a pair, or (v, v) for a single number when allowed.
math::float2 readPair(const util::JSON& value, bool numberAllowed) {
    // A scale of 2 gives (2, 2) and [2, 3] gives (2, 3). Flips are read with numberAllowed false,
    // so they are taken as pairs.
    if (numberAllowed && value.type() == util::JSON::Type::Number) {
        const float v = detail::toFloat(value);
        return math::float2(v, v);
    }
    return math::float2(detail::toFloat(value[size_t(0)]), detail::toFloat(value[size_t(1)]));
}

// Name and position are read unconditionally. The id, scale, flip and angle are optional and
// default to an empty string, (1, 1), (1, 1) and 0.
void readItem(const util::JSON& item, const SheetLoader::SheetMap& sheets, CompoSprite* compo) {
    const std::string& name = item.getString("name");
    const math::float2 position(detail::getFloat(item, "x"), detail::getFloat(item, "y"));
    const std::string* id = item.tryGetString("id");
    const util::JSON* value = item.tryGet("scale");
    const math::float2 scale = value ? readPair(*value, true) : math::float2(1.f, 1.f);
    value = item.tryGet("flip");
    const math::float2 flip = value ? readPair(*value, false) : math::float2(1.f, 1.f);
    value = item.tryGet("angle");
    // Degrees in the file, radians in the entry: 180 becomes about 3.1416.
    const float angle = value ? detail::toFloat(*value) * DEGREES_TO_RADIANS : 0.f;
    Sprite* sprite = detail::findSprite(sheets, name);
    // A missing sprite costs just this item, and the rest of the composite is still built. The
    // chunk loader throws in the same case.
    if (!sprite) {
        lang::log::log("", __FILE__, "loadCompositeSet", __LINE__, lang::log::ERROR, "Could not find sprite %s",
                       name.c_str());
        return;
    }
    compo->addEntry(name, id ? *id : std::string(), sprite, position, scale, flip, angle);
}

}  // namespace

SheetLoaderJSON::SheetLoaderJSON() = default;

SheetLoaderJSON::~SheetLoaderJSON() = default;

void SheetLoaderJSON::readAtlas(gr::Context* context, const util::JSON& document, SpriteSheet* sheet,
                                const std::string& path) {
    const util::JSON& meta = document.at("meta");
    // The image is loaded before the frames because each Sprite computes its texture coordinates
    // when it is constructed. With an empty path the sheet's present image serves instead, and the
    // context is not used.
    if (!path.empty())
        sheet->loadImage(context, io::PathName(io::PathName(path).getParent().path, meta.getString("image")).path);
    if (!atlasAppAccepted(meta.getString("app"))) throw lang::Exception("Unsupported JSON sheet format");
    const util::JSON::Array* frames = document.tryGetArray("frames");
    // The frames must be an array. A document that keeps them as an object keyed by file name is
    // refused here.
    if (!frames) throw lang::Exception("Unsupported TexturePacker JSON sheet format (use JSON Array format instead)");
    for (const util::JSON& frame : *frames) {
        // The sprite is registered under the basename of the frame's file name, without its
        // folder.
        const std::string name = io::PathName(frame.getString("filename")).basename;
        const util::JSON& rect = frame.at("frame");
        const int x = rect.getInt("x"), y = rect.getInt("y");
        // Width and height are those of the upright sprite. For a rotated frame the Sprite
        // constructor swaps them to find the area in the image, so they are passed on unswapped.
        const int w = rect.getInt("w"), h = rect.getInt("h");
        const util::JSON* rotated = frame.tryGet("rotated");
        const int uvMode = rotated && rotated->asBool() ? Sprite::UV_ROTATED : Sprite::UV_NORMAL;
        // Without a "pivot" the centre is used, fractions included: a 33 x 20 frame gets (16.5,
        // 10).
        float pivotX = static_cast<float>(w) * 0.5f, pivotY = static_cast<float>(h) * 0.5f;
        if (const util::JSON* pivot = frame.tryGet("pivot")) {
            pivotX = detail::getFloat(*pivot, "x");
            pivotY = detail::getFloat(*pivot, "y");
        }
        // In this overload the UV mode comes before the fractional pivots, the reverse of the
        // whole-number overload.
        sheet->addSprite(name, x, y, w, h, uvMode, pivotX, pivotY);
    }
}

SpriteSheet* SheetLoaderJSON::loadSpriteSheet(gr::Context* context, const std::string& path) {
    // Parsing comes first, so a malformed document fails before a sheet or image is made.
    const util::JSON document = parseFile(path);
    std::unique_ptr<SpriteSheet> sheet(new SpriteSheet);
    readAtlas(context, document, sheet.get(), path);
    return sheet.release();
}

SpriteSheet* SheetLoaderJSON::loadSpriteSheet(gr::Context* context, io::InputStream* data, io::InputStream* image) {
    std::unique_ptr<SpriteSheet> sheet(new SpriteSheet);
    // Set ahead of readAtlas, which is given an empty path and so loads no image of its own but
    // needs this one for the texture coordinates.
    sheet->setImage(context, image);
    readAtlas(context, util::JSON::parse(*data), sheet.get(), std::string());
    return sheet.release();
}

std::vector<lang::Ptr<SpriteSheet>> SheetLoaderJSON::loadSpriteSheets(gr::Context* context, const std::string& path) {
    return readSheetList(context, parseFile(path), path);
}

std::vector<lang::Ptr<SpriteSheet>> SheetLoaderJSON::readSheetList(gr::Context* context, const util::JSON& document,
                                                                   const std::string& path) {
    std::vector<lang::Ptr<SpriteSheet>> sheets;
    // Without a "spriteSheets" key the document itself is the atlas. With the key, each element is
    // a complete atlas with its own "meta" and "frames", and an empty array gives an empty result.
    if (!document.has("spriteSheets")) {
        sheets.push_back(new SpriteSheet);
        readAtlas(context, document, sheets.back().ptr(), path);
        return sheets;
    }
    for (const util::JSON& atlas : document.getArray("spriteSheets")) {
        // The sheet enters the vector before it is filled, so its Ptr already owns it; if a later
        // atlas throws, all sheets made so far are released.
        sheets.push_back(new SpriteSheet);
        readAtlas(context, atlas, sheets.back().ptr(), path);
    }
    return sheets;
}

void SheetLoaderJSON::loadSprites(const std::string& path, SpriteSheet* sheet) {
    // The null context is not used, because the empty path turns image loading off.
    readAtlas(nullptr, parseFile(path), sheet, std::string());
}

CompoSpriteSet* SheetLoaderJSON::loadCompositeSet(const std::string& path, const SheetMap& sheets) {
    const lang::Ptr<io::InputStream> stream =
        io::VirtualFileSystem::openInputStream(path, io::VirtualFileSystem::SCHEME_BUNDLE);
    return loadCompositeSet(stream.ptr(), sheets);
}

CompoSpriteSet* SheetLoaderJSON::loadCompositeSet(io::InputStream* stream, const SheetMap& sheets) {
    return readCompositeSet(util::JSON::parse(*stream), sheets);
}

CompoSpriteSet* SheetLoaderJSON::readCompositeSet(const util::JSON& document, const SheetMap& sheets) {
    checkCompositeApp(document);
    const util::JSON::Array* composites = detail::compositeList(document);
    // Null means that the document has no composite list. A list that is present but empty gives
    // an empty set.
    if (!composites) return nullptr;
    std::unique_ptr<CompoSpriteSet> set(new CompoSpriteSet);
    for (const util::JSON& element : *composites) {
        const lang::Ptr<CompoSprite> compo = new CompoSprite;
        const util::JSON::Array& items = detail::itemList(element);
        // The index is tested before it is decremented, so three items are visited as 2, 1, 0 and
        // an empty list is not entered. A plain countdown with i >= 0 would never end, as size_t
        // is unsigned.
        for (size_t i = items.size(); i-- > 0;) readItem(items[i], sheets, compo.ptr());
        set->add(element.getString("name"), compo.ptr());
    }
    return set.release();
}

util::JSON* SheetLoaderJSON::loadCompoSpriteIndex(const std::string& path) {
    return readCompoSpriteIndex(parseFile(path));
}

util::JSON* SheetLoaderJSON::readCompoSpriteIndex(const util::JSON& document) {
    checkCompositeApp(document);
    // The index needs this name, which readCompositeSet does not read. The one name is repeated in
    // every entry.
    const std::string& sheet = document.at("meta").getString("sheet");
    const util::JSON::Array* composites = detail::compositeList(document);
    if (!composites) return nullptr;
    std::unique_ptr<util::JSON> index(new util::JSON);
    for (const util::JSON& element : *composites) {
        util::JSON entry;
        // The item list is copied into the entry, so the index stays valid after the parsed
        // document is gone.
        entry["items"] = util::JSON(detail::itemList(element));
        entry["sheet"] = util::JSON(sheet);
        (*index)[element.getString("name")] = std::move(entry);
    }
    return index.release();
}

}  // namespace game
