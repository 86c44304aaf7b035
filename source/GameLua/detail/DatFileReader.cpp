/*
 * Walks a chunked sprite or composite file and reports its named records to a DatFileSink.
 * readDatFile checks the header, then wraps each chunk in a Body that counts down the declared
 * length; readChunk picks a reader by chunk id and skips whatever is left. Sprites go to the sink
 * as stored, while the parts of a composite are gathered first and reduced to one bounding box by
 * putComposite. That box needs sink.metrics for each part, so the sink must be able to answer for
 * a sprite by the time a composite using it is read.
 */
#include <GameLua/detail/DatFileReader.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <game/ChunkReader.h>
#include <io/DataInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>

namespace gamelua {
namespace detail {

namespace {

constexpr uint32_t CHUNK_SPRT = game::fourCC("SPRT");
constexpr uint32_t CHUNK_COMP = game::fourCC("COMP");
// pi / 180 in single precision.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Typed reads of one chunk body that never pass its declared length.
class Body {
public:
    Body(io::DataInputStream& data, uint32_t length) : data_(data), left_(length) {}

    int16_t readShort() {
        take(2);
        return data_.readShort();
    }
    float readFloat() {
        take(4);
        return data_.readFloat();
    }
    bool readBoolean() {
        take(1);
        return data_.readBoolean();
    }
    // An int16 length and that many bytes.
    std::string readUTF() {
        const int16_t length = readShort();
        // The length is signed, so a negative one is refused here, before the cast to unsigned
        // below would turn it into a huge count.
        if (length < 0) throw io::IOException(lang::Format("Invalid UTF-8 data in {0}.", data_.name()));
        take(static_cast<uint32_t>(length));
        return data_.readString(static_cast<size_t>(length));
    }
    void skipString() { readUTF(); }
    // The rest of the body; the stream stops at its end, and the walk with it.
    void skipRest() {
        data_.skip(left_);
        left_ = 0;
    }

private:
    // Charges n bytes to the chunk before they are read. Comparing first keeps the unsigned
    // counter from wrapping: with 3 bytes left, a readFloat throws and left_ stays 3.
    void take(uint32_t n) {
        if (n > left_) throw io::IOException(lang::Format("Unexpected end of file in {0}.", data_.name()));
        left_ -= n;
    }

    io::DataInputStream& data_;
    uint32_t left_;
};

struct Part {
    std::string sprite;
    float x, y;
    float scaleX = 1, scaleY = 1;  // the mirror signs applied
    float rotation = 0;            // radians
};

// A corner truncated toward zero; one that is not finite or leaves int32 is refused.
int64_t truncateCorner(float v, const std::string& compo) {
    // Written as a negation so that NaN, which fails both comparisons, is refused too. The upper
    // bound is exclusive because 2147483648 is one more than int32 can hold.
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
        throw lang::Exception(lang::Format("Composite {0} has a part outside the coordinate range", compo));
    return static_cast<int64_t>(v);
}

// Gives the sink the box around all parts, with the composite's origin measured from the box's
// minimum corner as pivot. For one unscaled, unrotated 10 by 20 sprite with pivot (5, 5) placed at
// (3, 0), x runs from -2 to 8 and y from -5 to 15, so the entry is 10 by 20 with pivot (2, 5).
void putComposite(DatFileSink& sink, const std::string& name, const std::vector<Part>& parts) {
    if (parts.empty()) {
        sink.entry(name, 0, 0, 0, 0);
        return;
    }
    // The limits start inverted so that the first corner replaces all four. They are 64-bit
    // because maxX - minX and -minX can exceed int32.
    int64_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const Part& p : parts) {
        const DatFileSink::Metrics m = sink.metrics(p.sprite);
        const float c = std::cos(p.rotation), s = std::sin(p.rotation);
        const float corners[4][2] = {{0, 0}, {m.width, 0}, {0, m.height}, {m.width, m.height}};
        for (const auto& corner : corners) {
            // Corners are taken relative to the sprite's pivot, then scaled, rotated and moved to
            // the part's position, so a negative scale mirrors the part about its pivot.
            const float a = corner[0] - m.pivotX, b = corner[1] - m.pivotY;
            const float X = c * p.scaleX * a - s * p.scaleY * b + p.x;
            const float Y = s * p.scaleX * a + c * p.scaleY * b + p.y;
            const int64_t ix = truncateCorner(X, name), iy = truncateCorner(Y, name);
            if (ix < minX) minX = ix;
            if (ix > maxX) maxX = ix;
            if (iy < minY) minY = iy;
            if (iy > maxY) maxY = iy;
        }
    }
    sink.entry(name, static_cast<float>(maxX - minX), static_cast<float>(maxY - minY), static_cast<float>(-minX),
               static_cast<float>(-minY));
}

void readSprites(Body& body, DatFileSink& sink) {
    body.skipString();  // the sheet image
    // A zero or negative count runs the loop no times.
    const int count = body.readShort();
    for (int i = 0; i < count; ++i) {
        const std::string name = body.readUTF();
        body.readShort();  // x, y in the sheet
        body.readShort();
        const float width = body.readShort(), height = body.readShort();
        const float pivotX = body.readShort(), pivotY = body.readShort();
        sink.entry(name, width, height, pivotX, pivotY);
    }
}

// count composites of a VX4T (version 1 or 2) or WXEL chunk.
void readComposites(Body& body, DatFileSink& sink, int count, bool wxel, int version) {
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i) {
        const std::string name = body.readUTF();
        const int partCount = body.readShort();
        parts.clear();
        for (int k = 0; k < partCount; ++k) {
            Part p;
            p.sprite = body.readUTF();
            if (wxel) body.skipString();  // the part's instance name
            p.x = body.readShort();
            p.y = body.readShort();
            if (wxel) {
                p.scaleX = body.readFloat();
                p.scaleY = body.readFloat();
                p.rotation = body.readFloat() * DEGREES_TO_RADIANS;
                // The two flags follow the rotation in the record; each negates a scale already
                // read, so a mirrored part with scale 2 ends up with -2.
                if (body.readBoolean()) p.scaleX *= -1;
                if (body.readBoolean()) p.scaleY *= -1;
            }
            parts.push_back(std::move(p));
        }
        // These extra records are read only to bring the body to the next composite's name.
        if (!wxel && version == 2) {
            const int extras = body.readShort();
            for (int k = 0; k < extras; ++k) {
                body.skipString();
                body.readShort();
                body.readShort();
            }
        }
        putComposite(sink, name, parts);
    }
}

void readChunk(Body& body, uint32_t id, bool wxel, DatFileSink& sink) {
    if (id == CHUNK_COMP) {
        const int version = body.readShort();
        // WXEL accepts version 1 and anything above it, VX4T only 1 and 2; a chunk of another
        // version falls through to skipRest.
        if (wxel ? version >= 1 : version == 1 || version == 2) {
            const int count = body.readShort();
            if (count >= 1) readComposites(body, sink, count, wxel, version);
        }
    } else if (id == CHUNK_SPRT && !wxel) {
        if (body.readShort() == 1) readSprites(body, sink);
    }
    // Also drops bytes left after a fully read list, so that the next readInt in the walk lands on
    // a chunk header.
    body.skipRest();
}

}  // namespace

void readDatFile(io::InputStream* in, DatFileSink& sink) {
    io::DataInputStream data(in);
    const uint32_t magic = static_cast<uint32_t>(data.readInt());
    if (magic != game::ChunkReader::MAGIC_VX4T && magic != game::ChunkReader::MAGIC_WXEL) return;
    const bool wxel = magic == game::ChunkReader::MAGIC_WXEL;
    const uint32_t size = static_cast<uint32_t>(data.readInt());
    // The size is compared with what remains after the eight header bytes. It bounds nothing
    // later: the loop below runs until the stream is empty.
    if (size > in->available()) throw io::IOException(lang::Format("Malformed VX4T file: {0}", data.name()));
    while (in->available() > 0) {
        const uint32_t id = static_cast<uint32_t>(data.readInt());
        const uint32_t length = static_cast<uint32_t>(data.readInt());
        Body body(data, length);
        readChunk(body, id, wxel, sink);
    }
}

}  // namespace detail
}  // namespace gamelua
