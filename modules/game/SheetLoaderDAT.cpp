/*
 * Reads sprite sheets and composite sprites from tagged chunk files. Both kinds of load check the
 * magic, read the data size and then walk the chunks, passing over tags and versions they do not
 * handle. The sheet loads all end in readSheet, and the composite loads end in the stream form,
 * which builds each composite through readComposite. Reading is strictly sequential, so each field
 * must be consumed in file order, even one whose value is not used. Composite parts refer to
 * sprites by name, so the sheets must be loaded first.
 */
#include <game/SheetLoaderDAT.h>

#include <memory>

#include <game/ChunkReader.h>
#include <game/CompoSpriteSet.h>
#include <game/detail/FindSprite.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/VirtualFileSystem.h>
#include <lang/Exception.h>

namespace game {

namespace {

constexpr uint32_t CHUNK_SPRT = fourCC("SPRT");
constexpr uint32_t CHUNK_COMP = fourCC("COMP");
constexpr float DEGREES_TO_RADIANS = static_cast<float>(3.14159265358979323846 / 180.0);

// The Ptr takes the first reference, so the stream is released when the caller's local goes out of
// scope, also when parsing throws.
lang::Ptr<io::InputStream> openData(const std::string& path) {
    return new io::InputStream(io::VirtualFileSystem::openInputStream(path, io::VirtualFileSystem::SCHEME_BUNDLE));
}

// The stream's available bytes, copied; fewer when it ends early.
std::vector<uint8_t> readAvailable(io::InputStream* stream) {
    std::vector<uint8_t> bytes(stream->available());
    size_t got = 0;
    // One read may deliver less than was asked for, so reading goes on until the buffer is full or
    // a read returns 0. With 100 bytes announced and reads of 60 and 0, the result is cut to 60
    // bytes.
    while (got < bytes.size()) {
        const size_t n = stream->read(bytes.data() + got, bytes.size() - got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// One composite record; wxel selects the older part layout.
lang::Ptr<CompoSprite> readComposite(ChunkReader& r, bool wxel, int version, const SheetLoader::SheetMap& sheets,
                                     const std::string& streamName, std::string& name) {
    io::DataInputStream& d = r.data();
    lang::Ptr<CompoSprite> compo = new CompoSprite;
    // The name goes back through the reference parameter, since the return value is the composite
    // itself.
    name = r.readString();
    const int partCount = d.readShort();
    for (int i = 0; i < partCount; ++i) {
        const std::string spriteName = r.readString();
        std::string instanceId;
        if (wxel) instanceId = r.readString();
        const float x = d.readShort();
        const float y = d.readShort();
        float scaleX = 1.f, scaleY = 1.f, angle = 0.f;
        bool flipX = false, flipY = false;
        // These fields exist only in the older layout and must be read in this order. The other
        // layout keeps scale 1, angle 0 and no flips, and its next bytes already belong to the
        // following part.
        if (wxel) {
            scaleX = d.readFloat();
            scaleY = d.readFloat();
            angle = d.readFloat();
            flipX = d.readBoolean();
            flipY = d.readBoolean();
        }
        Sprite* sprite = detail::findSprite(sheets, spriteName);
        // One unknown part abandons the whole load. The exception releases the half-built
        // composite through its Ptr.
        if (!sprite)
            throw lang::Exception(
                lang::Format("Sprite \"{0}\" not loaded while loading {1}", spriteName, streamName));
        // The file's angle is in degrees and the entry takes radians, so 90 becomes about 1.571.
        // The flips become factors: a horizontal flip alone gives (-1, 1).
        if (wxel) {
            compo->addEntry(spriteName, instanceId, sprite, math::float2(x, y), math::float2(scaleX, scaleY),
                            math::float2(flipX ? -1.f : 1.f, flipY ? -1.f : 1.f), angle * DEGREES_TO_RADIANS);
        } else {
            compo->addEntry(spriteName, sprite, x, y);
        }
    }
    // A version 2 record ends with a second list of one string and two shorts per element. Its
    // values are dropped, but it must be read through, or the next composite's name would be taken
    // from the middle of it.
    if (!wxel && version == 2) {
        const int extraCount = d.readShort();
        for (int i = 0; i < extraCount; ++i) {
            r.readString();
            d.readShort();
            d.readShort();
        }
    }
    return compo;
}

}  // namespace

SheetLoaderDAT::SheetLoaderDAT() = default;

SheetLoaderDAT::~SheetLoaderDAT() = default;

// Sprites are added to whatever the sheet already holds, so loadSprites can use this to extend an
// existing sheet. An empty path leaves the sheet's image and image name alone, and the context is
// then not used.
void SheetLoaderDAT::readSheet(gr::Context* context, io::InputStream* data, SpriteSheet* sheet,
                               const std::string& path) {
    ChunkReader r(data);
    if (r.readMagic() != ChunkReader::MAGIC_VX4T) return;
    r.readDataSize("Malformed VX4T file: {0}");
    io::DataInputStream& d = r.data();
    while (r.nextChunk()) {
        if (r.id() != CHUNK_SPRT) {
            r.skipChunk();
            continue;
        }
        // Once the version has been read, a chunk is left through skipAfterVersion instead of
        // skipChunk, because part of it is already consumed.
        if (r.readVersion() != 1) {
            r.skipAfterVersion();
            continue;
        }
        // Read even when the path is empty, because the sprite count follows it.
        const std::string imageName = r.readString();
        if (!path.empty()) {
            const std::string imagePath = io::PathName(io::PathName(path).getParent().path, imageName).path;
            // The image comes before the sprite records because the Sprite constructor computes
            // texture coordinates from the sheet's current texture. For "gfx/ui.dat" naming
            // "ui.png", the image is "gfx/ui.png".
            if (context) sheet->loadImage(context, imagePath);
            else sheet->setImageName(imagePath);
        }
        const int count = d.readShort();
        for (int i = 0; i < count; ++i) {
            const std::string name = r.readString();
            // Declarators are evaluated left to right, so x is read before y. The same reads
            // written as arguments of addSprite would have no guaranteed order.
            const int x = d.readShort(), y = d.readShort();
            const int width = d.readShort(), height = d.readShort();
            const int pivotX = d.readShort(), pivotY = d.readShort();
            // This overload takes whole-number pivots before the UV mode. The one used for JSON
            // atlases takes the mode first and then fractional pivots.
            sheet->addSprite(name, x, y, width, height, pivotX, pivotY, Sprite::UV_NORMAL);
        }
    }
}

SpriteSheet* SheetLoaderDAT::loadSpriteSheet(gr::Context* context, const std::string& path) {
    // The unique_ptr deletes the sheet if reading throws; release hands it over unreferenced.
    std::unique_ptr<SpriteSheet> sheet(new SpriteSheet);
    const lang::Ptr<io::InputStream> data = openData(path);
    readSheet(context, data.ptr(), sheet.get(), path);
    return sheet.release();
}

SpriteSheet* SheetLoaderDAT::loadSpriteSheet(gr::Context* context, io::InputStream* data, io::InputStream* image) {
    std::unique_ptr<SpriteSheet> sheet(new SpriteSheet);
    // The image must be set before the records are read, so that the sprites get their texture
    // coordinates from it.
    sheet->setImage(context, image);
    readSheet(context, data, sheet.get(), std::string());
    return sheet.release();
}

std::vector<lang::Ptr<SpriteSheet>> SheetLoaderDAT::loadSpriteSheets(gr::Context* context, const std::string& path) {
    return {lang::Ptr<SpriteSheet>(loadSpriteSheet(context, path))};
}

void SheetLoaderDAT::loadSprites(const std::string& path, SpriteSheet* sheet) {
    const lang::Ptr<io::InputStream> data = openData(path);
    readSheet(nullptr, data.ptr(), sheet, std::string());
}

CompoSpriteSet* SheetLoaderDAT::loadCompositeSet(const std::string& path, const SheetMap& sheets) {
    const lang::Ptr<io::InputStream> stream = openData(path);
    return loadCompositeSet(stream.ptr(), sheets);
}

CompoSpriteSet* SheetLoaderDAT::loadCompositeSet(io::InputStream* stream, const SheetMap& sheets) {
    // The name is taken first so that the memory copy and the error messages can carry it.
    const std::string streamName = stream->name();
    io::ByteArrayInputStream copy(readAvailable(stream));
    copy.setName(streamName);
    ChunkReader r(&copy);
    const uint32_t magic = r.readMagic();
    // Unlike readSheet, which leaves the sheet unchanged for a foreign magic, this throws.
    if (magic != ChunkReader::MAGIC_VX4T && magic != ChunkReader::MAGIC_WXEL)
        throw io::IOException(lang::Format("Malformed Composite Sprite file: {0}", streamName));
    const bool wxel = magic == ChunkReader::MAGIC_WXEL;
    std::unique_ptr<CompoSpriteSet> set(new CompoSpriteSet);
    r.readDataSize(wxel ? "Malformed Composprite file: {0}" : "Malformed VX4T file: {0}");
    while (r.nextChunk()) {
        if (r.id() != CHUNK_COMP) {
            r.skipChunk();
            continue;
        }
        const int version = r.readVersion();
        // The older format accepts version 1 and up, the newer one just 1 and 2. Version 3 is
        // therefore read in a WXEL file and skipped in a VX4T file.
        if (wxel ? version < 1 : (version != 1 && version != 2)) {
            r.skipAfterVersion();
            continue;
        }
        const int compoCount = r.data().readShort();
        for (int i = 0; i < compoCount; ++i) {
            std::string name;
            const lang::Ptr<CompoSprite> compo = readComposite(r, wxel, version, sheets, streamName, name);
            set->add(name, compo.ptr());
        }
    }
    // A file without a readable composite chunk gives an empty set, not null.
    return set.release();
}

util::JSON* SheetLoaderDAT::loadCompoSpriteIndex(const std::string&) { return nullptr; }

}  // namespace game
