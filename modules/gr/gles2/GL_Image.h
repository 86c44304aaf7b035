// OpenGL ES 2 image: a texture plus the operations that place rectangles of it on
// the screen. Each draw is transformed by the context's draw state into device
// coordinates on the CPU, culled when wholly off screen and handed to the render
// batcher, which merges consecutive quads of one image and material. Reaches its
// context through the context's link: after the context is gone the image can still
// be released (and its texture used), but drawing throws gr::GraphicsException.
#pragma once

#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/gles2/detail/ContextLink.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>

namespace gr {
namespace gles2 {

class GL_Context;

class GL_Image : public Image {
public:
    // The texture comes from the context's createTexture (which picks the GL
    // format and counts it). Texture creation failures pass on.
    GL_Image(GL_Context* context, int width, int height, int mipLevels, const img::SurfaceFormat& format,
             int usage, bool screenCapture);
    // Flushes the render batcher first when its pending batch uses this image.
    ~GL_Image() override;

    // srcX..srcHeight in texels of the texture.
    void draw(float x, float y, float width, float height, int srcX, int srcY, int srcWidth, int srcHeight,
              Shader* shader, const float* colors) override;
    // With the draw state's raw-coordinates flag the corners are passed on
    // untransformed (z 0) and never culled.
    void draw(float x, float y, float width, float height, const float* texCoords, Shader* shader,
              const float* colors) override;
    // corners in viewport pixels; only the viewport maps them (no draw-state
    // transform), z is kept. Without a material the choice ignores the alpha factor.
    void drawQuad(int unused, const float* corners, const float* texCoords, Shader* shader,
                  const float* colors) override;
    void drawQuad(int unused, const float* corners, const float* texCoords, const float* colors,
                  Shader* shader) override;
    void upload(int x, int y, const void* data, size_t pitch, int level, int width, int height,
                const img::SurfaceFormat& format) override;
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    bool isScreenCapture() const override { return screenCapture_; }
    img::SurfaceFormat getFormat() const override { return texture_->getFormat(); }
    void readBack(void* data, size_t pitch) override { texture_->readBack(data, pitch); }
    Texture* getTexture() const override { return texture_.ptr(); }

    void lock(int lockType) override { texture_->lock(lockType); }
    void unlock() override { texture_->unlock(); }

private:
    // Screen pixels to device coordinates with the viewport and the draw-state scale.
    void drawTransformed(float x, float y, float width, float height, const math::float2* texCoords,
                         Shader* shader, const float* colors);
    void submit(const math::float3* corners, const math::float2* texCoords, Shader* shader,
                const float* colors);
    // The live context; throws once it is gone.
    GL_Context* context() const;

    lang::Ptr<detail::ContextLink> link_;
    lang::Ptr<Texture> texture_;
    int width_;
    int height_;
    bool screenCapture_;
};

}  // namespace gles2
}  // namespace gr
