// The abstract rendering context through which the engine draws. The base owns the
// render batcher, the immediate drawing device and the statistics; a back end
// (gr::gles2) implements the operations. Everything runs on the thread that owns
// the graphics context.
#pragma once

#include <cstdint>
#include <string>

#include <gr/Rect.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4x4.h>

namespace io {
class InputStream;
class OutputStream;
}  // namespace io

namespace gr {

class Image;
class Primitive;
class RenderBatcher;
class Shader;
class Texture;
class VertexFormat;
namespace dev {
class Device;
}

class Context : public lang::Object {
public:
    // Screen orientation; 1 and 3 exchange width and height, 0 and 2 keep them.
    enum OrientationType {
        ORIENTATION_0 = 0,
        ORIENTATION_1 = 1,
        ORIENTATION_2 = 2,
        ORIENTATION_3 = 3
    };

    // Back-end id; 1 is OpenGL ES 2, the only back end present.
    enum PlatformType { PLATFORM_NONE = 0, PLATFORM_GLES2 = 1 };

    // createShader flag: load a fresh material and leave the cache alone.
    static constexpr int SHADER_NOCACHE = 4;

    // Counters only ever incremented (objects dying do not decrement them).
    struct Statistics {
        unsigned long reserved0 = 0;
        unsigned long reserved1 = 0;
        unsigned long verticesDrawn = 0;
        unsigned long trianglesDrawn = 0;
        unsigned long primitivesDrawn = 0;
        unsigned long quadsBatched = 0;       // batch kind 2
        unsigned long batchesFlushed = 0;     // batch kind 2
        unsigned long textureMemory = 0;      // bytes
        unsigned long texturesCreated = 0;
        unsigned long imageMemory = 0;        // bytes
        unsigned long imagesCreated = 0;
    };

    // The 2D drawing state shared by the context, the render batcher, images and the
    // game; copied whole.
    struct DrawState {
        Rect scissorRect{-32000, -32000, 32000, 32000};
        // 2x2 matrix column by column: x' = a x + c y, y' = b x + d y.
        float matrix[4] = {1.f, 0.f, 0.f, 1.f};
        math::float2 translation{0.f, 0.f};
        math::float2 scale{1.f, 1.f};
        math::float2 pivot{0.f, 0.f};
        math::float2 unusedPair{0.f, 0.f};
        float alphaFactor = 1.f;
        float colorSaturation = 1.f;
        // Radians used to fill matrix; 0 lets images take their unrotated path.
        float rotation = 0.f;
        // Images drawn untransformed; world, view and projection do the work.
        bool rawCoordinates = false;
        math::float4x4 worldMatrix{1.f};
        bool unusedFlag = true;
        int32_t unusedInt0 = 1;
        int32_t unusedInt1 = 5;

        // Screen position (pixels, origin top left, y down) of point p given relative
        // to the drawing origin o: o + translation + pivot + M (p - pivot).
        math::float2 transform(const math::float2& origin, const math::float2& p) const;
        // Normalised device coordinates of a screen position in viewport v (its left
        // and top are not subtracted).
        math::float2 toDevice(const math::float2& screen, const Rect& viewport) const;
    };

    // beginScene on construction, endScene on destruction; keeps the context alive.
    class SceneScope {
    public:
        explicit SceneScope(Context* context);
        ~SceneScope();
        SceneScope(const SceneScope&) = delete;
        SceneScope& operator=(const SceneScope&) = delete;

    private:
        lang::Ptr<Context> context_;
    };

    Context();
    // Releases the device, then the render batcher.
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Objects made here are returned raw for the caller to adopt into a lang::Ptr.
    // Material from the effect file name + ".fx"; cached unless flags has bit 4.
    virtual Shader* createShader(const std::string& name, int flags) = 0;
    // Texture decoded from an application-bundle file.
    virtual Texture* createTexture(const std::string& fileName) = 0;
    // Empty texture; mipLevels is the index of the last level (0 = base only).
    virtual Texture* createTexture(int width, int height, int mipLevels,
                                   const img::SurfaceFormat& format, int usage) = 0;
    // Not supported by any back end.
    virtual Texture* createCubeTexture(int size, int mipLevels, const img::SurfaceFormat& format,
                                       int usage) = 0;
    virtual Image* createImage(io::InputStream& stream, const std::string& name) = 0;
    virtual Image* createImage(int width, int height, int mipLevels,
                               const img::SurfaceFormat& format, int usage) = 0;
    virtual Primitive* createPrimitive(int type, const VertexFormat& format, int vertexCount,
                                       int indexCount, int usage) = 0;
    // A pooled primitive owned by the context.
    virtual Primitive* getSharedPrimitive(int type, const VertexFormat& format,
                                          size_t minVertices, size_t minIndices) = 0;
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void drawLine(uint32_t argb, int x0, int y0, int x1, int y1, int width) = 0;
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void fillRect(uint32_t argb, int x, int y, int width, int height, int blendMode) = 0;
    virtual void fillCircle(uint32_t argb, int centreX, int centreY, int radius) = 0;
    virtual void reserved6() {}
    // texParams: texture width, height and an offset x, y.
    virtual void fillTexturedRect(Image* image, const float* texParams, int x, int y, int width,
                                  int height) = 0;
    virtual void reserved7() {}
    virtual std::string getVendor() = 0;
    virtual std::string getVersion() = 0;
    virtual std::string getRenderer() = 0;
    // The live draw state; callers modify it in place.
    virtual DrawState& getDrawState() = 0;
    virtual const Rect& getViewport() = 0;
    virtual img::SurfaceFormat getSurfaceFormat() = 0;
    // Screen size in pixels after orientation.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    // Seconds, as set by setTime.
    virtual float getTime() = 0;
    virtual const math::float3x4& getWorldTransform() = 0;
    virtual bool getUserFlag() = 0;
    virtual const math::float4x4& getProjection() = 0;
    virtual const math::float4x4& getView() = 0;
    // Two stored floats (initially 1, 0).
    virtual float* getUserPair() = 0;
    virtual PlatformType getPlatformType() = 0;
    virtual OrientationType getOrientation() = 0;
    virtual bool canRender() = 0;
    // Folder of the built-in effect files.
    virtual const std::string& getShaderPath() = 0;
    // The cached material of that name or null; never loads.
    virtual Shader* findShader(const std::string& name) = 0;
    virtual void setDrawState(const DrawState& state) = 0;
    virtual void setViewport(const Rect& rect) = 0;
    virtual void setScissorRect(const Rect& rect) = 0;
    // Null = the screen.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void reserved8() {}
    virtual void setOrientation(OrientationType orientation) = 0;
    virtual void setUserPair(const float* pair) = 0;
    virtual void setWorldTransform(const math::float3x4& transform) = 0;
    virtual void setUserFlag(bool flag) = 0;
    virtual void setPerspective(float fov, float nearZ, float farZ, float aspect) = 0;
    virtual void resetProjection() = 0;
    virtual void setProjection(const math::float4x4& projection) = 0;
    virtual void setView(const math::float4x4& view) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void setShaderPath(const std::string& folder) = 0;
    virtual void resize(int width, int height) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void reserved9() {}
    virtual void present() = 0;
    virtual void clear(uint32_t argb, bool color, bool depth, bool stencil) = 0;
    virtual void saveScreenshot(const std::string& fileName) = 0;
    virtual void saveScreenshot(io::OutputStream& stream, io::FileFormat format) = 0;
    virtual lang::Ptr<Image> captureScreen(const lang::Ptr<Image>& target) = 0;
    virtual void invertFrontFace() = 0;
    // Draws what the render batcher holds.
    virtual void flush() = 0;
    // Drop and rebuild GL objects of tracked textures; no effect in the base.
    virtual void releaseResources();
    virtual void restoreResources();
    // Named copies of the back end's state record; no effect in the base.
    virtual void saveState(const std::string& name);
    virtual void restoreState(const std::string& name);
    virtual void resetState();
    // false in the base and in the OpenGL ES 2 context.
    virtual bool reservedQuery();

    bool isResourceTracking() const { return resourceTracking_; }
    // Image loaded through the virtual file system ("bundle" is the default scheme).
    Image* createImage(const std::string& path);
    Shader* getShader(const std::string& name) { return findShader(name); }

    Statistics& getStatistics() { return statistics_; }
    const Statistics& getStatistics() const { return statistics_; }

protected:
    // While on, the back end records every texture it creates so that it can drop
    // and rebuild their GL objects.
    void setResourceTracking(bool on) { resourceTracking_ = on; }

    Statistics statistics_;
    lang::Ptr<RenderBatcher> renderBatcher_;
    lang::Ptr<dev::Device> device_;

private:
    bool resourceTracking_ = false;
};

}  // namespace gr
