// The walk of loadDATFileToTable over a sprite-sheet or composite data file
// (magic VX4T or WXEL): sprite sizes and pivots as they are stored, composite
// boxes computed from the metrics of their parts' sprites. Every chunk is read
// inside its declared length; chunks not read are skipped by it.
#pragma once

#include <string>

namespace io {
class InputStream;
}

namespace gamelua {
namespace detail {

// Receives what the walk finds. Values are Lua numbers (single precision).
class DatFileSink {
public:
    struct Metrics {
        float width = 0, height = 0, pivotX = 0, pivotY = 0;
    };
    virtual ~DatFileSink() = default;
    // A sprite or composite; a later entry of the same name replaces the earlier.
    virtual void entry(const std::string& name, float width, float height, float pivotX, float pivotY) = 0;
    // The metrics of the sprite a composite part shows; throws when there are none.
    virtual Metrics metrics(const std::string& sprite) = 0;
};

// Reads the file from in. An unknown magic reads nothing more. Throws
// io::IOException for a declared size beyond the stream ("Malformed VX4T file:
// {0}"), a read past the end of the stream or of a chunk, and lang::Exception
// for a composite corner that is not finite or leaves the int32 range;
// entries already given to sink stay given.
void readDatFile(io::InputStream* in, DatFileSink& sink);

}  // namespace detail
}  // namespace gamelua
