// Colours, rectangles, the 2D draw-state transform, scoped locks and parameter names.
#include <gr/Color.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/ContextObject.h>
#include <gr/Rect.h>
#include <gr/Shader.h>

#include <io/AppFolders.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/test/TempDir.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace gr;

// Checks small value types with exact numbers, then the behaviour a context gets from its base
// class. Colours, rectangles and the draw state are built and compared directly, while locks and
// scenes are watched through subclasses that record the calls they receive. Each guard lives in an
// inner block, so its effect and the reference count can be read both while it is alive and after
// its destructor has run. The last test also sets the bundle path and loads a real file from a
// temporary directory.
TEST(Color, FromAndToARGB) {
    const Color c(0x80FF0000u);
    EXPECT_EQ(c.getRed(), 1.f);
    EXPECT_EQ(c.getGreen(), 0.f);
    EXPECT_EQ(c.getBlue(), 0.f);
    EXPECT_FLOAT_EQ(c.getAlpha(), 128.f / 255.f);
    // Components are clamped to 0..1 and then truncated, not rounded: 1.5 gives FF, -0.2 gives 00,
    // and 0.5 * 255 = 127.5 gives 7F.
    EXPECT_EQ(Color(1.5f, -0.2f, 0.5f, 1.f).toARGB(), 0xFFFF007Fu);
    // A NaN component packs as 0; a plain clamp by comparisons could let it through to the integer
    // conversion.
    EXPECT_EQ(Color(std::nanf(""), 0.f, 1.f, 0.f).toARGB(), 0x000000FFu);
    // Because packing truncates, a byte divided by 255 and scaled back must not land just below
    // its integer, or the value would drop by one. These words pin the exact round trip.
    for (uint32_t argb : {0u, 0xFFFFFFFFu, 0x12345678u, 0x80FF7F01u}) EXPECT_EQ(Color(argb).toARGB(), argb);
}

TEST(Rect, ConstructorsSettersAndComparison) {
    EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
    // Two arguments mean width and height from the origin, while four mean left, top, right and
    // bottom, so the width of (1, 2, 3, 4) below is 3 - 1 = 2.
    const Rect r(30, 20);
    EXPECT_EQ(r.getRight(), 30);
    EXPECT_EQ(r.getBottom(), 20);
    Rect s(1, 2, 3, 4);
    EXPECT_EQ(s.getWidth(), 2);
    s.setLeft(0);
    s.setTop(0);
    s.setRight(30);
    // At this point s is (0, 0, 30, 4), so only the bottom edge differs and the comparison has to
    // look at it.
    EXPECT_TRUE(s != r);
    s.setBottom(20);
    EXPECT_FALSE(s != r);
}

TEST(DrawState, DefaultsAndTransform) {
    const Context::DrawState d;
    // The default scissor is a huge rectangle around the origin rather than an empty one, so a
    // fresh state does not clip ordinary drawing away.
    EXPECT_EQ(d.scissorRect, Rect(-32000, -32000, 32000, 32000));
    EXPECT_EQ(d.matrix[0], 1.f);
    EXPECT_EQ(d.matrix[1], 0.f);
    EXPECT_EQ(d.matrix[2], 0.f);
    EXPECT_EQ(d.matrix[3], 1.f);
    EXPECT_EQ(d.translation, math::float2(0, 0));
    EXPECT_EQ(d.pivot, math::float2(0, 0));
    EXPECT_EQ(d.scale, math::float2(1, 1));
    EXPECT_EQ(d.alphaFactor, 1.f);
    EXPECT_EQ(d.colorSaturation, 1.f);
    EXPECT_EQ(d.worldMatrix.m[2][2], 1.f);

    const Rect viewport(0, 0, 1024, 768);
    // Device space runs from -1 to 1 with y pointing up, while viewport y points down. The top
    // left corner therefore maps to (-1, 1) and the bottom right one to (1, -1).
    EXPECT_EQ(d.toDevice(d.transform({0, 0}, {0, 0}), viewport), math::float2(-1, 1));
    EXPECT_EQ(d.toDevice(d.transform({0, 0}, {1024, 768}), viewport), math::float2(1, -1));

    // A quarter turn about the pivot (10, 0) with a translation.
    Context::DrawState t;
    // The four entries act as x' = m0 * x + m2 * y and y' = m1 * x + m3 * y. Swapping the two
    // middle ones would turn the other way and give y = 96 in the check below.
    t.matrix[0] = 0;
    t.matrix[1] = 1;
    t.matrix[2] = -1;
    t.matrix[3] = 0;
    t.pivot = {10, 0};
    t.translation = {5, 6};
    // The pivot is subtracted before the matrix and added back after it: (20, 0) becomes (10, 0),
    // turns into (0, 10) and returns as (10, 10). The position (100, 100) and the translation (5,
    // 6) are then added without being rotated, giving (115, 116).
    const math::float2 s = t.transform({100, 100}, {20, 0});
    EXPECT_EQ(s, math::float2(100 + 5 + 10, 100 + 6 + 10));
}

namespace {

struct LockRecorder : ContextObject {
    LockRecorder() : ContextObject(OBJECT_PRIMITIVE) {}
    void lock(int type) override { calls.push_back(type); }
    // Unlocking goes into the same list as -1, so the list shows the order of the calls as well as
    // their number.
    void unlock() override { calls.push_back(-1); }
    std::vector<int> calls;
};

}  // namespace

TEST(ContextObject, ScopedLockAndDefaults) {
    lang::Ptr<LockRecorder> object = new LockRecorder;
    {
        ContextObject::ScopedLock lock(object.ptr(), ContextObject::LOCK_WRITE | ContextObject::LOCK_VERTICES_ONLY);
        // The guard holds its own reference besides the one in object, so the locked object cannot
        // be destroyed before it is unlocked.
        EXPECT_EQ(object->refCount(), 2u);
    }
    // The or-ed flags reach lock() unchanged as 6, followed by exactly one unlock when the block
    // ends.
    EXPECT_EQ(object->calls, (std::vector<int>{6, -1}));
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_EQ(object->getKind(), 3);
    EXPECT_EQ(object->getObjectType(), ContextObject::OBJECT_PRIMITIVE);
}

TEST(Shader, ParameterNames) {
    EXPECT_STREQ(Shader::getParamName(Shader::PARAM_NONE), "NONE");
    EXPECT_STREQ(Shader::getParamName(Shader::PARAM_TOTALTM), "TOTALTM");
    EXPECT_STREQ(Shader::getParamName(Shader::PARAM_LIGHTC7), "LIGHTC7");
    EXPECT_STREQ(Shader::getParamName(Shader::PARAM_DT_POSITION), "DT_POSITION");
    EXPECT_STREQ(Shader::getParamName(Shader::PARAM_DT_TANGENT), "DT_TANGENT");
    EXPECT_EQ(Shader::PARAM_COUNT, 38);
    // The count itself is one past the last valid number. It and negative numbers yield null, so a
    // caller has to check before using the name as a string.
    EXPECT_EQ(Shader::getParamName(38), nullptr);
    EXPECT_EQ(Shader::getParamName(-1), nullptr);
}

namespace {

// Only the operations the base itself calls do something.
class ProbeContext : public Context {
public:
    // Holds both scene calls in one number: beginning adds 1 and ending adds 10, so 1 means begun
    // only and 11 means one of each.
    int scenes = 0;
    std::string imageName;
    size_t imageBytes = 0;
    std::string shaderAsked;
    Shader* createShader(const std::string&, int) override { return nullptr; }
    Texture* createTexture(const std::string&) override { return nullptr; }
    Texture* createTexture(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    Texture* createCubeTexture(int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    // Overriding this name hides the base overloads, which is why the using declaration below is
    // needed for the call that takes only a file name. The stream is measured but not read, and
    // the null result means no image has to be released.
    Image* createImage(io::InputStream& in, const std::string& name) override {
        imageName = name;
        imageBytes = in.available();
        return nullptr;
    }
    using Context::createImage;
    Image* createImage(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    Primitive* createPrimitive(int, const VertexFormat&, int, int, int) override { return nullptr; }
    Primitive* getSharedPrimitive(int, const VertexFormat&, size_t, size_t) override { return nullptr; }
    void drawLine(uint32_t, int, int, int, int, int) override {}
    void fillRect(uint32_t, int, int, int, int, int) override {}
    void fillCircle(uint32_t, int, int, int) override {}
    void fillTexturedRect(Image*, const float*, int, int, int, int) override {}
    std::string getVendor() override { return ""; }
    std::string getVersion() override { return ""; }
    std::string getRenderer() override { return ""; }
    DrawState& getDrawState() override { return state_; }
    const Rect& getViewport() override { return viewport_; }
    img::SurfaceFormat getSurfaceFormat() override { return {}; }
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    float getTime() override { return 0; }
    const math::float3x4& getWorldTransform() override { return world_; }
    bool getUserFlag() override { return false; }
    // Projection and view share one identity matrix, which works because both setters are empty.
    const math::float4x4& getProjection() override { return m_; }
    const math::float4x4& getView() override { return m_; }
    float* getUserPair() override { return nullptr; }
    PlatformType getPlatformType() override { return PLATFORM_GLES2; }
    OrientationType getOrientation() override { return ORIENTATION_0; }
    bool canRender() override { return true; }
    const std::string& getShaderPath() override { return path_; }
    // Notes the requested name, which shows that the base getShader() forwards its lookup here and
    // passes the null result on.
    Shader* findShader(const std::string& name) override {
        shaderAsked = name;
        return nullptr;
    }
    void setDrawState(const DrawState&) override {}
    void setViewport(const Rect&) override {}
    void setScissorRect(const Rect&) override {}
    void setRenderTarget(Texture*) override {}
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
    void beginScene() override { ++scenes; }
    void endScene() override { scenes += 10; }
    void present() override {}
    void clear(uint32_t, bool, bool, bool) override {}
    void saveScreenshot(const std::string&) override {}
    void saveScreenshot(io::OutputStream&, io::FileFormat) override {}
    lang::Ptr<Image> captureScreen(const lang::Ptr<Image>&) override { return nullptr; }
    void invertFrontFace() override {}
    void flush() override {}

private:
    DrawState state_;
    Rect viewport_;
    math::float3x4 world_{1.f};
    math::float4x4 m_{1.f};
    std::string path_;
};

}  // namespace

TEST(Context, BaseDefaultsSceneScopeAndImagePaths) {
    lang::Ptr<ProbeContext> c = new ProbeContext;
    EXPECT_FALSE(c->isResourceTracking());
    EXPECT_FALSE(c->reservedQuery());
    EXPECT_EQ(c->getStatistics().texturesCreated, 0ul);
    EXPECT_EQ(c->getShader("never-made"), nullptr);
    EXPECT_EQ(c->shaderAsked, "never-made");
    {
        Context::SceneScope scene(c.ptr());
        EXPECT_EQ(c->scenes, 1);
        // The scope keeps the context alive until endScene() has been called, and gives its
        // reference back afterwards.
        EXPECT_EQ(c->refCount(), 2u);
    }
    EXPECT_EQ(c->scenes, 11);
    EXPECT_EQ(c->refCount(), 1u);

    // Declared before the directory and so destroyed after it, since locals go in reverse order.
    const iotest::FolderGuard folders;
    const iotest::TempDir dir;
    iotest::writeFile(dir / "pic.png", "12345");
    io::setBundlePath(dir.path + "/");
    // The base opens the file under the bundle path and hands the stream to the recording
    // overload. That overload sees the name as the caller gave it, without the directory, and the
    // 5 bytes written above.
    c->createImage(std::string("pic.png"));
    EXPECT_EQ(c->imageName, "pic.png");
    EXPECT_EQ(c->imageBytes, 5u);
    // A file that cannot be opened is reported by an exception, not by a null image.
    EXPECT_THROW(c->createImage(std::string("missing.png")), io::IOException);
}
