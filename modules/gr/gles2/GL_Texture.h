// OpenGL ES 2 texture: a GL texture object with its mip chain, optionally a render
// target (framebuffer with a 16-bit depth renderbuffer), and the CPU copies of its
// uploads while the context tracks resources. Compressed formats the driver lacks
// (PVRTC without its extension, ETC1 without its extension) are stored as RGBA and
// decoded in software on upload. GL thread only.
#pragma once

#include <string>
#include <vector>

#include <gr/Texture.h>
#include <gr/gles2/ShadowingSurfaceData.h>
#include <gr/gles2/detail/ContextLink.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_ContextBase;

class GL_Texture : public Texture {
public:
    // usage bits 8 or 16 make a render target.
    static constexpr int USAGE_RENDER_TARGET_MASK = 8 | 16;

    // context: the maker (may be null for a texture no context tracks); the texture
    // keeps working in GL after the context is gone, untracked. Throws gr::GraphicsException for a size above the
    // device maximum, mipmaps on a non-power-of-two size without driver support, or
    // a format without a GL mapping.
    GL_Texture(GL_ContextBase* context, int width, int height, int mipLevels,
               const img::SurfaceFormat& format, int usage);
    ~GL_Texture() override;

    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    img::SurfaceFormat getFormat() const override { return format_; }
    // Rows are taken as packed; pitch is recorded but not used.
    void upload(int x, int y, const void* data, size_t pitch, int level, int width, int height,
                const img::SurfaceFormat& format) override;
    Rect getRect() const override;
    // Always throws lang::Exception: OpenGL ES has no texture read-back.
    void readBack(void* data, size_t pitch) override;
    const std::string& getName() const override { return name_; }
    void setName(const std::string& name) override { name_ = name; }

    // Only LOCK_READ; anything else throws lang::Exception.
    void lock(int lockType) override;
    void unlock() override;
    bool isReadLocked() const { return readLocked_; }

    // Rebuilds the GL objects from the creation record (contents undefined until
    // the uploads are replayed).
    void recreate();
    // Replays the recorded uploads in order without recording them again.
    void replayUploads();
    // Deletes the GL objects, unbinding every texture the state record shows on
    // units 0..7 first.
    void releaseGLObjects();

    uint32_t getTextureName() const { return texture_; }
    uint32_t getFramebuffer() const { return framebuffer_; }
    uint32_t getDepthBuffer() const { return depthBuffer_; }
    int getMipLevels() const { return createMipLevels_; }
    int getUsage() const { return createUsage_; }
    const std::vector<lang::Ptr<ShadowingSurfaceData>>& getShadows() const { return shadows_; }

private:
    void createGLObjects();

    uint32_t texture_ = 0;
    uint32_t framebuffer_ = 0;
    uint32_t depthBuffer_ = 0;
    int width_;
    int height_;
    img::SurfaceFormat format_;
    std::string name_;
    bool readLocked_ = false;
    lang::Ptr<detail::ContextLink> context_;
    int createWidth_;
    int createHeight_;
    int createMipLevels_;
    img::SurfaceFormat createFormat_;
    int createUsage_;
    std::vector<lang::Ptr<ShadowingSurfaceData>> shadows_;
    bool restoring_ = false;
};

}  // namespace gles2
}  // namespace gr
