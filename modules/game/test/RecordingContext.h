// Test doubles of the rendering interface without GL: a context whose images record
// every draw (kind, rectangle, texture coordinates, corners, the draw state at the
// time) into one shared log, whose image creation records the names asked for, and
// whose screen capture copies nothing but counts. Used by the game tests and the
// game fuzz targets.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <io/InputStream.h>
#include <lang/Exception.h>

namespace gametest {

// Stands in for the renderer by writing each image draw into a list instead of drawing. A context
// hands its log to the images it creates; an image's draw call appends one DrawCall and fills in
// the fields that belong to its kind, leaving the others at zero. The draw state is copied into
// the entry at that moment, so later changes to the context do not alter it. Image, shader and
// colours are kept as bare pointers, so they can be compared at any time but followed only while
// their owners live.
struct DrawCall {
    enum Kind { RECT_UV, RECT_REGION, QUAD };
    Kind kind = RECT_UV;
    const gr::Image* image = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    // Source rectangle as x, y, width and height, filled for RECT_REGION alone.
    int src[4] = {};
    // Four pairs of texture coordinates, filled for RECT_UV and QUAD.
    float uv[8] = {};
    // Four corners of three floats each, filled for QUAD alone.
    float corners[12] = {};
    gr::Shader* shader = nullptr;
    const float* colors = nullptr;
    gr::Context::DrawState state;
};

using DrawLog = std::shared_ptr<std::vector<DrawCall>>;

// A texture that consists of its size and name. Uploads are dropped and readBack leaves the
// caller's buffer untouched, so a test must not expect pixels from it.
class RecordingTexture : public gr::Texture {
public:
    RecordingTexture(int width, int height) : width_(width), height_(height) {}
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    img::SurfaceFormat getFormat() const override { return img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8); }
    void upload(int, int, const void*, size_t, int, int, int, const img::SurfaceFormat&) override {}
    gr::Rect getRect() const override { return gr::Rect(width_, height_); }
    void readBack(void*, size_t) override {}
    const std::string& getName() const override { return name_; }
    void setName(const std::string& name) override { name_ = name; }

private:
    int width_, height_;
    std::string name_;
};

class RecordingImage : public gr::Image {
public:
    // The texture may be larger than the image (power-of-two textures).
    RecordingImage(gr::Context* context, DrawLog log, int width, int height, bool screenCapture, int textureWidth,
                   int textureHeight)
        : context_(context), log_(std::move(log)), width_(width), height_(height), screenCapture_(screenCapture),
          texture_(new RecordingTexture(textureWidth, textureHeight)) {}

    void draw(float x, float y, float w, float h, int sx, int sy, int sw, int sh, gr::Shader* shader,
              const float* colors) override {
        // The reference points into the log's vector and is valid until the next record() call,
        // which may move the entries. It is therefore filled at once and not kept.
        DrawCall& c = record(DrawCall::RECT_REGION, shader, colors);
        c.x = x, c.y = y, c.width = w, c.height = h;
        c.src[0] = sx, c.src[1] = sy, c.src[2] = sw, c.src[3] = sh;
    }
    void draw(float x, float y, float w, float h, const float* uv, gr::Shader* shader, const float* colors) override {
        DrawCall& c = record(DrawCall::RECT_UV, shader, colors);
        c.x = x, c.y = y, c.width = w, c.height = h;
        // Reads eight floats without a check, so uv must not be null. Copying them lets the caller
        // reuse its array after the call.
        std::copy(uv, uv + 8, c.uv);
    }
    void drawQuad(int, const float* corners, const float* uv, gr::Shader* shader, const float* colors) override {
        DrawCall& c = record(DrawCall::QUAD, shader, colors);
        std::copy(corners, corners + 12, c.corners);
        std::copy(uv, uv + 8, c.uv);
    }
    // The same draw with the last two parameters swapped. It forwards to the other overload, so
    // either form leaves exactly one entry in the log.
    void drawQuad(int unused, const float* corners, const float* uv, const float* colors,
                  gr::Shader* shader) override {
        drawQuad(unused, corners, uv, shader, colors);
    }
    void upload(int, int, const void*, size_t, int, int, int, const img::SurfaceFormat&) override {}
    int getWidth() const override { return width_; }
    int getHeight() const override { return height_; }
    bool isScreenCapture() const override { return screenCapture_; }
    img::SurfaceFormat getFormat() const override { return texture_->getFormat(); }
    void readBack(void*, size_t) override {}
    gr::Texture* getTexture() const override { return texture_.ptr(); }

    // Screen captures copied into this image.
    int captures = 0;

private:
    // Appends an entry and fills what the three kinds have in common; the calling draw method adds
    // its geometry.
    DrawCall& record(DrawCall::Kind kind, gr::Shader* shader, const float* colors) {
        log_->emplace_back();
        DrawCall& c = log_->back();
        c.kind = kind;
        c.image = this;
        c.shader = shader;
        c.colors = colors;
        // Assigned by value, which freezes clip, blending and the rest of the state as they were
        // for this draw.
        c.state = context_->getDrawState();
        return c;
    }

    // Not counted: the tests keep the context alive while they draw.
    gr::Context* context_;
    // Shared with the context and its other images, so entries from different images stand in the
    // order they were drawn.
    DrawLog log_;
    int width_, height_;
    bool screenCapture_;
    lang::Ptr<RecordingTexture> texture_;
};

// Creates recording images and keeps a draw state that can be read and set. Screen size, image
// sizes and the log are public, so a test can change them before the code under test runs.
class RecordingContext : public gr::Context {
public:
    // Empty it with draws->clear() and do not assign a new list: images created earlier hold the
    // same vector and would go on writing to the old one.
    DrawLog draws = std::make_shared<std::vector<DrawCall>>();
    // Name and byte count of every image asked for through createImage(stream, name).
    std::vector<std::pair<std::string, size_t>> imagesCreated;
    // Image sizes by the end of the image's name (file streams are named with their
    // whole path); others get defaultImageSize.
    std::map<std::string, std::pair<int, int>> imageSizes;
    std::pair<int, int> defaultImageSize{256, 128};
    int screenWidth = 320;
    int screenHeight = 240;

    using gr::Context::createImage;
    // Does not read the stream; the size comes from the tables above. The loop does not stop at a
    // match, so when several endings fit, the last in the map's order wins: for "res/a/p.png" the
    // key "p.png" beats "a/p.png", as it sorts later.
    gr::Image* createImage(io::InputStream& in, const std::string& name) override {
        imagesCreated.emplace_back(name, in.available());
        std::pair<int, int> size = defaultImageSize;
        for (const auto& entry : imageSizes) {
            const std::string& end = entry.first;
            // The length is compared first, because for a name shorter than the ending the
            // unsigned subtraction would wrap and compare() would throw.
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                size = entry.second;
        }
        return new RecordingImage(this, draws, size.first, size.second, false, size.first, size.second);
    }
    // Images made by size are not entered in imagesCreated, and format and flags are ignored.
    gr::Image* createImage(int w, int h, int, const img::SurfaceFormat&, int) override {
        return new RecordingImage(this, draws, w, h, false, w, h);
    }
    // Without a target it creates an image of the current screen size, marked as a capture. A
    // given target is reused if its size matches; after a change from 320 x 240 to 640 x 480, the
    // old target makes it throw.
    lang::Ptr<gr::Image> captureScreen(const lang::Ptr<gr::Image>& target) override {
        lang::Ptr<gr::Image> image = target;
        if (!image) {
            image = new RecordingImage(this, draws, screenWidth, screenHeight, true, screenWidth, screenHeight);
        } else if (image->getWidth() != screenWidth || image->getHeight() != screenHeight) {
            throw lang::Exception("Wrong size capture target image");
        }
        // Counted after the size check, so a refused capture does not add to the number. A target
        // of another image class is returned uncounted.
        if (auto* recording = dynamic_cast<RecordingImage*>(image.ptr())) ++recording->captures;
        return image;
    }
    // Gives out the live state by reference, so a caller can change it in place and the next
    // recorded draw will carry the change.
    DrawState& getDrawState() override { return state_; }
    void setDrawState(const DrawState& state) override { state_ = state; }
    int getWidth() override { return screenWidth; }
    int getHeight() override { return screenHeight; }

    // The rest does nothing.
    gr::Shader* createShader(const std::string&, int) override { return nullptr; }
    gr::Texture* createTexture(const std::string&) override { return nullptr; }
    gr::Texture* createTexture(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    gr::Texture* createCubeTexture(int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    gr::Primitive* createPrimitive(int, const gr::VertexFormat&, int, int, int) override { return nullptr; }
    gr::Primitive* getSharedPrimitive(int, const gr::VertexFormat&, size_t, size_t) override { return nullptr; }
    void drawLine(uint32_t, int, int, int, int, int) override {}
    // Fills, lines and circles leave no entry, so the size of the log counts image draws alone.
    void fillRect(uint32_t, int, int, int, int, int) override {}
    void fillCircle(uint32_t, int, int, int) override {}
    void fillTexturedRect(gr::Image*, const float*, int, int, int, int) override {}
    std::string getVendor() override { return std::string(); }
    std::string getVersion() override { return std::string(); }
    std::string getRenderer() override { return std::string(); }
    // Stays at 320 x 240 even when a test changes screenWidth or screenHeight, since setViewport
    // and resize do nothing.
    const gr::Rect& getViewport() override { return viewport_; }
    img::SurfaceFormat getSurfaceFormat() override { return img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8); }
    float getTime() override { return 0.f; }
    const math::float3x4& getWorldTransform() override { return world_; }
    bool getUserFlag() override { return false; }
    const math::float4x4& getProjection() override { return identity_; }
    const math::float4x4& getView() override { return identity_; }
    float* getUserPair() override { return userPair_; }
    PlatformType getPlatformType() override { return PLATFORM_NONE; }
    OrientationType getOrientation() override { return ORIENTATION_0; }
    bool canRender() override { return true; }
    const std::string& getShaderPath() override { return shaderPath_; }
    gr::Shader* findShader(const std::string&) override { return nullptr; }
    void setViewport(const gr::Rect&) override {}
    // Leaves the draw state as it is. A clip appears in recorded draws when it is set through the
    // draw state.
    void setScissorRect(const gr::Rect&) override {}
    void setRenderTarget(gr::Texture*) override {}
    void setOrientation(OrientationType) override {}
    void setUserPair(const float*) override {}
    void setWorldTransform(const math::float3x4&) override {}
    void setUserFlag(bool) override {}
    void setPerspective(float, float, float, float) override {}
    void resetProjection() override {}
    void setProjection(const math::float4x4&) override {}
    void setView(const math::float4x4&) override {}
    void setTime(float) override {}
    void setShaderPath(const std::string&) override {}
    void resize(int, int) override {}
    void beginScene() override {}
    void endScene() override {}
    void present() override {}
    void clear(uint32_t, bool, bool, bool) override {}
    void saveScreenshot(const std::string&) override {}
    void saveScreenshot(io::OutputStream&, io::FileFormat) override {}
    void invertFrontFace() override {}
    void flush() override {}

private:
    DrawState state_;
    gr::Rect viewport_{320, 240};
    math::float3x4 world_{1.f};
    math::float4x4 identity_{1.f};
    float userPair_[2] = {1.f, 0.f};
    std::string shaderPath_;
};

}  // namespace gametest
