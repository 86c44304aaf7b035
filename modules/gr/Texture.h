// A 2D texture made by a rendering context: mipmap levels uploaded block by block.
#pragma once

#include <cstddef>
#include <string>

#include <gr/BaseTexture.h>
#include <gr/Rect.h>

namespace gr {

class Texture : public BaseTexture {
public:
    Texture() : BaseTexture(OBJECT_TEXTURE) {}

    int getWidth() const override = 0;
    int getHeight() const override = 0;
    img::SurfaceFormat getFormat() const override = 0;
    // Writes a width x height block of pixels in format at (x, y) of mipmap level
    // level; pitch is the byte distance of the rows in data.
    virtual void upload(int x, int y, const void* data, size_t pitch, int level, int width,
                        int height, const img::SurfaceFormat& format) = 0;
    // Occupies its slot of the interface; no back end gives it a meaning.
    virtual void reservedOperation() {}
    // (0, 0, width, height).
    virtual Rect getRect() const = 0;
    // Copies the base level into data (rows of pitch bytes).
    virtual void readBack(void* data, size_t pitch) = 0;
    virtual const std::string& getName() const = 0;
    virtual void setName(const std::string& name) = 0;
};

}  // namespace gr
