// The OpenGL ES 2 rendering context: creates materials (cached by base name and
// handed out as clones), textures, images and primitives (with a pool of shared
// primitives for dynamic vertex data), keeps the matrices and the 2D draw state,
// and turns viewport, scissor, render-target, clear and present requests into GL
// calls compared against GL_State::current. Every GL state change it makes is
// preceded by a flush of the render batcher. Runs on the thread on which the GL
// context is current. Objects it hands out may outlive it: from its destruction on
// they leave it alone, and drawing with them throws gr::GraphicsException.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gr/gles2/GL_ContextBase.h>
#include <gr/gles2/GL_State.h>
#include <lang/Ptr.h>

namespace gr {

class RenderBatcher;

namespace gles2 {

class GL_Device;

class GL_Context : public GL_ContextBase {
public:
    using PresentFunction = void (*)();

    // width and height as given (createContext exchanges them for orientations 1
    // and 3). present may be null.
    GL_Context(int width, int height, OrientationType orientation, PresentFunction present);
    // Detaches the objects it made, empties the render batcher without drawing,
    // then releases the built-in materials, the pool, the cache and the saved states.
    ~GL_Context() override;

    Shader* createShader(const std::string& name, int flags) override;
    Texture* createTexture(const std::string& fileName) override;
    Texture* createTexture(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                           int usage) override;
    // Throws gr::GraphicsException "Cube textures not supported".
    Texture* createCubeTexture(int size, int mipLevels, const img::SurfaceFormat& format, int usage) override;
    Image* createImage(io::InputStream& stream, const std::string& name) override;
    Image* createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                       int usage) override;
    using Context::createImage;
    // As above; screenCapture marks the image made by captureScreen.
    Image* createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format, int usage,
                       bool screenCapture);
    Primitive* createPrimitive(int type, const VertexFormat& format, int vertexCount, int indexCount,
                               int usage) override;
    // Owned by the context; new entries are sized up to multiples of 32.
    Primitive* getSharedPrimitive(int type, const VertexFormat& format, size_t minVertices,
                                  size_t minIndices) override;

    void drawLine(uint32_t argb, int x0, int y0, int x1, int y1, int width) override;
    void fillRect(uint32_t argb, int x, int y, int width, int height, int blendMode) override;
    void fillCircle(uint32_t argb, int centreX, int centreY, int radius) override;
    void fillTexturedRect(Image*, const float*, int, int, int, int) override {}

    std::string getVendor() override;
    std::string getVersion() override;
    std::string getRenderer() override;
    DrawState& getDrawState() override { return drawState_; }
    const Rect& getViewport() override { return viewport_; }
    img::SurfaceFormat getSurfaceFormat() override { return img::SurfaceFormat::B8G8R8; }
    int getWidth() override { return width_; }
    int getHeight() override { return height_; }
    float getTime() override { return time_; }
    const math::float3x4& getWorldTransform() override { return worldTransform_; }
    bool getUserFlag() override { return userFlag_; }
    const math::float4x4& getProjection() override { return projection_; }
    const math::float4x4& getView() override { return view_; }
    float* getUserPair() override { return userPair_; }
    PlatformType getPlatformType() override { return PLATFORM_GLES2; }
    OrientationType getOrientation() override { return orientation_; }
    bool canRender() override { return true; }
    const std::string& getShaderPath() override { return shaderPath_; }
    Shader* findShader(const std::string& name) override;

    void setDrawState(const DrawState& state) override { drawState_ = state; }
    void setViewport(const Rect& rect) override;
    void setScissorRect(const Rect& rect) override;
    void setRenderTarget(Texture* target) override;
    void setOrientation(OrientationType orientation) override { orientation_ = orientation; }
    void setUserPair(const float* pair) override;
    void setWorldTransform(const math::float3x4& transform) override { worldTransform_ = transform; }
    void setUserFlag(bool flag) override { userFlag_ = flag; }
    void setPerspective(float fov, float nearZ, float farZ, float aspect) override;
    void resetProjection() override;
    void setProjection(const math::float4x4& projection) override { projection_ = projection; }
    void setView(const math::float4x4& view) override { view_ = view; }
    void setTime(float seconds) override { time_ = seconds; }
    void setShaderPath(const std::string& folder) override { shaderPath_ = folder; }
    void resize(int width, int height) override;
    void beginScene() override {}
    void endScene() override {}
    void present() override;
    void clear(uint32_t argb, bool color, bool depth, bool stencil) override;
    // Rows are written top first; the format follows the file name's extension.
    void saveScreenshot(const std::string& fileName) override;
    void saveScreenshot(io::OutputStream& stream, io::FileFormat format) override;
    // Copies the bound framebuffer into target (a new screen-capture image when
    // null); throws lang::Exception "Wrong size capture target image" when the
    // target's size is not the frame's.
    lang::Ptr<Image> captureScreen(const lang::Ptr<Image>& target) override;
    void invertFrontFace() override;
    void flush() override;
    void releaseResources() override {
        releaseTrackedTextures();
        releaseQuadIndices();
    }
    void restoreResources() override { restoreTrackedTextures(); }
    void saveState(const std::string& name) override;
    // Both replace the record without GL calls; pending quads are drawn first,
    // while the record still describes what GL holds.
    void restoreState(const std::string& name) override;
    void resetState() override;
    // A dying render target: pending quads are drawn into it, then the screen is
    // bound again.
    void textureDestroyed(Texture* texture) override;

    // The built-in materials, created on first use from the shader path and kept:
    // "2d-sprite" / "2d-sprite-alpha" for images, "2d-vertexcolor" /
    // "2d-vertexcolor-alpha" for the 2D shapes.
    Shader* getSpriteShader(bool alpha);
    Shader* getVertexColorShader(bool alpha);

    RenderBatcher* getRenderBatcher() const { return renderBatcher_.ptr(); }
    GL_Device* getDevice() const;
    Texture* getRenderTarget() const { return renderTarget_; }
    uint32_t getFrontFace() const { return frontFace_; }
    size_t getSharedPrimitiveCount() const { return primitivePool_.size(); }
    bool hasSavedState(const std::string& name) const { return savedStates_.count(name) != 0; }
    // Width and height of what is drawn into: the render target's, or the screen's.
    int getFrameWidth() const;
    int getFrameHeight() const;

    using GL_ContextBase::setResourceTracking;

private:
    Shader* builtInShader(lang::Ptr<Shader>& slot, const char* name);
    // The shape quads of the 2D operations, already in device coordinates.
    void submitShape(const math::float3* vertices, size_t quads, uint32_t argb, Shader* material);

    std::map<std::string, lang::Ptr<Shader>> shaderCache_;
    std::vector<lang::Ptr<Primitive>> primitivePool_;
    std::map<std::string, GL_State> savedStates_;
    DrawState drawState_;
    math::float4x4 projection_{1.f};
    math::float4x4 view_{1.f};
    math::float3x4 worldTransform_{1.f};
    Rect viewport_{-32000, -32000, 32000, 32000};
    int32_t width_;
    int32_t height_;
    uint32_t frontFace_ = 0x0900;  // GL_CW
    bool userFlag_ = false;
    OrientationType orientation_;
    Texture* renderTarget_ = nullptr;
    float time_ = 0.f;
    float userPair_[2] = {1.f, 0.f};
    std::string shaderPath_;
    lang::Ptr<Shader> vertexColorShader_;
    lang::Ptr<Shader> vertexColorAlphaShader_;
    lang::Ptr<Shader> spriteShader_;
    lang::Ptr<Shader> spriteAlphaShader_;
    PresentFunction present_;
};

}  // namespace gles2
}  // namespace gr
