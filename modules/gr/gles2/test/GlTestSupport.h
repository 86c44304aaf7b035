// Helpers of the back-end tests: a fixture owning a real headless ES 2 context, a
// recorder that wraps every entry of the GL table, fake driver answers, a context
// with no-op operations, and effect files held in memory.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gr/Image.h>
#include <gr/gles2/EffectSource.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/GL_ContextBase.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_State.h>
#include <io/IOException.h>
#include <gtest/gtest.h>

namespace grtest {

using gr::gles2::gl;
using gr::gles2::GL_Functions;

// Puts the saved table back on destruction (fakes included).
class GlTableGuard {
public:
    // The copy takes in every entry as it stands at this moment, so a guard must be made before
    // the first fake goes into gl. What was already faked by then comes back with it.
    GlTableGuard() : saved_(gl) {}
    ~GlTableGuard() { gl = saved_; }
    const GL_Functions& saved() const { return saved_; }

private:
    GL_Functions saved_;
};

// Every GL call made while recording, as "Name(arg, ...)": integers in decimal,
// floats with %g, pointers as "p".
class GlRecorder : public GlTableGuard {
public:
    // The base has already saved the table when this body runs. real_ is a second copy, which may
    // be altered through forwardTable(), while saved_ stays as it was for the destructor. Only one
    // recorder may live at a time: a second would take the first one's wrappers as its forward
    // table, and these would then call themselves without end.
    GlRecorder() {
        // Set before any wrapper goes in, since table entries are plain function pointers: the
        // lambdas can capture nothing and find their recorder only through this static.
        active() = this;
        real_ = gl;
#define GRTEST_WRAP(name)                                                                     \
    gl.name = [](auto... a) -> decltype(active()->real_.name(a...)) {                       \
        active()->log(#name, a...);                                                        \
        return active()->real_.name(a...);                                                 \
    };
        // One wrapper per entry in the list. Its argument types are deduced from the entry's own
        // signature, and the trailing decltype gives it the entry's return type, so void and
        // value-returning functions share one body. The call is logged before it is forwarded.
        GR_GLES2_FUNCTIONS(GRTEST_WRAP)
#undef GRTEST_WRAP
    }
    // The wrappers are still in the table here; the base destructor, which runs next, takes them
    // out. No GL call may come in between, as it would go through the null pointer.
    ~GlRecorder() { active() = nullptr; }

    // When false, calls still pass through the wrappers to the forward table and are just not
    // stored. Tests switch it off before drawing a reference picture.
    bool recording = true;
    std::vector<std::string> calls;
    // Calls whose text starts with prefix (e.g. "Enable(").
    std::vector<std::string> matching(const std::string& prefix) const {
        // A prefix should include the parenthesis where one entry's name begins another's:
        // "Enable(" leaves out "EnableVertexAttribArray(". Text shorter than the prefix compares
        // unequal, and an empty prefix matches every call.
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Lets a test fake an entry while still recording it: the fake replaces the
    // function the wrapper forwards to.
    GL_Functions& forwardTable() { return real_; }

    static GlRecorder*& active() {
        static GlRecorder* r = nullptr;
        return r;
    }

private:
    // The branches are chosen at compile time because the integer cast at the end would not
    // compile for a pointer. Pointer values are left out since they differ from run to run and
    // would break exact comparisons.
    template <class T>
    static std::string text(T v) {
        if constexpr (std::is_pointer<T>::value) {
            return "p";
        } else if constexpr (std::is_floating_point<T>::value) {
            char b[32];
            std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
            return b;
        } else {
            // Wide enough for 32-bit unsigned arguments to stay positive. Enums come out as
            // numbers too: GL_TRIANGLES is "4" and GL_UNSIGNED_SHORT is "5123".
            return std::to_string(static_cast<long long>(v));
        }
    }
    template <class... A>
    void log(const char* name, A... a) {
        if (!recording) return;
        std::string s = std::string(name) + "(";
        // The fold runs left to right and the flag holds back the separator before the first
        // argument: DrawArrays with 1, 0, 4 becomes "DrawArrays(1, 0, 4)", and a call without
        // arguments ends in "()".
        bool first = true;
        ((s += (first ? "" : ", ") + text(a), first = false), ...);
        calls.push_back(s + ")");
    }

    GL_Functions real_;
};

// Fake GL_EXTENSIONS and GL_MAX_TEXTURE_SIZE answers on top of the real driver.
struct FakeDriver {
    // The fakes are captureless functions as well, so their answers live in statics, and one set
    // of answers serves all tables at a time.
    static std::string& extensions() {
        static std::string e;
        return e;
    }
    static int& maxTextureSize() {
        static int m = 0;
        return m;
    }
    static GL_Functions& real() {
        static GL_Functions r;
        return r;
    }
    // Installs the fakes into table (the live one or a recorder's forward table).
    static void install(GL_Functions& table, const char* ext, int maxSize) {
        // Copied before the entries are replaced, so that the fakes can pass other queries on.
        // Installing again into a table that still holds fakes would make them forward to
        // themselves.
        real() = table;
        extensions() = ext ? ext : "";
        maxTextureSize() = maxSize;
        // A null ext leaves the driver's own GetString in place.
        if (ext)
            table.GetString = [](GLenum name) -> const GLubyte* {
                // The pointer stays valid until the next install() assigns the string.
                if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>(extensions().c_str());
                return real().GetString(name);
            };
        // Zero or a negative size keeps the driver's own limit.
        if (maxSize > 0)
            table.GetIntegerv = [](GLenum name, GLint* out) {
                if (name == GL_MAX_TEXTURE_SIZE)
                    *out = maxTextureSize();
                else
                    real().GetIntegerv(name, out);
            };
    }
};

// A context whose operations do nothing; counts flushes and can track textures.
class TestContext : public gr::gles2::GL_ContextBase {
public:
    int flushes = 0;
    // The factories give null, so code run on this context must not use what they return.
    gr::Shader* createShader(const std::string&, int) override { return nullptr; }
    gr::Texture* createTexture(const std::string&) override { return nullptr; }
    gr::Texture* createTexture(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    gr::Texture* createCubeTexture(int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    gr::Image* createImage(io::InputStream&, const std::string&) override { return nullptr; }
    gr::Image* createImage(int, int, int, const img::SurfaceFormat&, int) override { return nullptr; }
    gr::Primitive* createPrimitive(int, const gr::VertexFormat&, int, int, int) override { return nullptr; }
    gr::Primitive* getSharedPrimitive(int, const gr::VertexFormat&, size_t, size_t) override { return nullptr; }
    void drawLine(uint32_t, int, int, int, int, int) override {}
    void fillRect(uint32_t, int, int, int, int, int) override {}
    void fillCircle(uint32_t, int, int, int) override {}
    void fillTexturedRect(gr::Image*, const float*, int, int, int, int) override {}
    std::string getVendor() override { return ""; }
    std::string getVersion() override { return ""; }
    std::string getRenderer() override { return ""; }
    DrawState& getDrawState() override { return drawState_; }
    const gr::Rect& getViewport() override { return viewport_; }
    img::SurfaceFormat getSurfaceFormat() override { return img::SurfaceFormat::B8G8R8; }
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    float getTime() override { return 0; }
    const math::float3x4& getWorldTransform() override { return world_; }
    bool getUserFlag() override { return false; }
    // Projection and view share one identity matrix, which nothing changes because their setters
    // are empty. Draw state, viewport and shader path, in contrast, read back what was set.
    const math::float4x4& getProjection() override { return identity_; }
    const math::float4x4& getView() override { return identity_; }
    float* getUserPair() override { return pair_; }
    PlatformType getPlatformType() override { return PLATFORM_GLES2; }
    OrientationType getOrientation() override { return ORIENTATION_0; }
    bool canRender() override { return true; }
    const std::string& getShaderPath() override { return path_; }
    gr::Shader* findShader(const std::string&) override { return nullptr; }
    void setDrawState(const DrawState& s) override { drawState_ = s; }
    void setViewport(const gr::Rect& r) override { viewport_ = r; }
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
    void setShaderPath(const std::string& p) override { path_ = p; }
    void resize(int, int) override {}
    void beginScene() override {}
    void endScene() override {}
    void present() override {}
    void clear(uint32_t, bool, bool, bool) override {}
    void saveScreenshot(const std::string&) override {}
    void saveScreenshot(io::OutputStream&, io::FileFormat) override {}
    lang::Ptr<gr::Image> captureScreen(const lang::Ptr<gr::Image>&) override { return nullptr; }
    void invertFrontFace() override {}
    void flush() override { ++flushes; }
    // Releasing and restoring are not empty like the drawing calls: both hand on to the base's
    // tracked textures.
    void releaseResources() override { releaseTrackedTextures(); }
    void restoreResources() override { restoreTrackedTextures(); }

private:
    DrawState drawState_;
    gr::Rect viewport_;
    math::float3x4 world_{1.f};
    math::float4x4 identity_{1.f};
    float pair_[2] = {1, 0};
    std::string path_;
};

// Effect and GLSL files by bundle path; a missing one throws io::IOException.
struct MemoryFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> reads;
    // The function returned holds a pointer to this object, which must outlive it and stay where
    // it is.
    gr::gles2::EffectFileReader reader() {
        return [this](const std::string& path) {
            // Noted before the lookup, so reads also lists paths that turn out to be missing, and
            // a path read twice appears twice.
            reads.push_back(path);
            auto it = files.find(path);
            if (it == files.end()) throw io::IOException(lang::Format("Cannot open {0}", path));
            return it->second;
        };
    }
};

// A fresh ES 2 context per test, current on this thread.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override { host_.reset(new gr::gles2::EglHeadlessHost(64, 64)); }
    // The context goes with the host, so GL objects a test still holds must be released before
    // this runs.
    void TearDown() override { host_.reset(); }
    std::unique_ptr<gr::gles2::EglHeadlessHost> host_;
};

}  // namespace grtest
