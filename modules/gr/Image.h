// A texture plus the operations that draw rectangles of it through the context's
// render batcher. Coordinates are screen pixels (origin top left, y down); colours
// are four corners of four floats 0..255 (or null); corner order is top left, top
// right, bottom left, bottom right.
#pragma once

#include <cstddef>

#include <gr/ContextObject.h>
#include <img/SurfaceFormat.h>

namespace gr {

class Shader;
class Texture;

class Image : public ContextObject {
public:
    Image() : ContextObject(OBJECT_IMAGE) {}

    // Source rectangle in texels drawn at (x, y) with the given size; shader may be
    // null (a built-in sprite material is chosen).
    virtual void draw(float x, float y, float width, float height, int srcX, int srcY, int srcWidth,
                      int srcHeight, Shader* shader, const float* colors) = 0;
    // texCoords: four (u, v) pairs.
    virtual void draw(float x, float y, float width, float height, const float* texCoords,
                      Shader* shader, const float* colors) = 0;
    // corners: four (x, y, z) triples; the first argument is not used.
    virtual void drawQuad(int unused, const float* corners, const float* texCoords, Shader* shader,
                          const float* colors) = 0;
    virtual void drawQuad(int unused, const float* corners, const float* texCoords,
                          const float* colors, Shader* shader) = 0;
    // The texture's upload.
    virtual void upload(int x, int y, const void* data, size_t pitch, int level, int width,
                        int height, const img::SurfaceFormat& format) = 0;
    // Occupies its slot of the interface.
    virtual void reservedOperation() {}
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual bool isScreenCapture() const = 0;
    virtual img::SurfaceFormat getFormat() const = 0;
    // The texture's readBack.
    virtual void readBack(void* data, size_t pitch) = 0;
    // Four slots of the interface that each return the texture.
    virtual Texture* getTexture() const = 0;
    virtual Texture* getTextureAlias1() const { return getTexture(); }
    virtual Texture* getTextureAlias2() const { return getTexture(); }
    virtual Texture* getTextureAlias3() const { return getTexture(); }
};

}  // namespace gr
