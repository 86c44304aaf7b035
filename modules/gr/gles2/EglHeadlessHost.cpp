// Headless EGL set-up. The display is initialised once per process and never
// terminated (terminating it would invalidate every other host's context).
#include <gr/gles2/EglHeadlessHost.h>

#include <algorithm>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

namespace {

// Brings up an OpenGL ES 2 context without a window surface and gives it an offscreen framebuffer
// to draw into. The hosts share one EGL display, set up on first use, but each has its own context
// and GL objects. GL calls act on the context current on the thread, so with several hosts
// makeCurrent must come before bindScreen or readPixels. release undoes the set-up, both for an
// incomplete framebuffer and for the destructor.
EGLDisplay sharedDisplay() {
    static EGLDisplay display = [] {
        // The surfaceless platform is tried first, then the default display. If both fail,
        // EGL_NO_DISPLAY is what the static keeps, so later hosts fail without another try.
        EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                             reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
            d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (d != EGL_NO_DISPLAY && !eglInitialize(d, nullptr, nullptr)) d = EGL_NO_DISPLAY;
        }
        return d;
    }();
    return display;
}

[[noreturn]] void fail(const char* what) {
    throw GraphicsException(lang::Format("Headless EGL: {0} failed (error {1})", what,
                                         static_cast<unsigned>(eglGetError())));
}

}  // namespace

EglHeadlessHost::EglHeadlessHost(int width, int height) : width_(width), height_(height) {
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY) fail("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("eglBindAPI");
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count)) fail("eglChooseConfig");
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // eglChooseConfig can succeed with no match, leaving count at 0; the context is then made
    // without a config.
    EGLContext context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR,
                                          EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) fail("eglCreateContext");
    display_ = display;
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // A throwing constructor does not run the destructor, so the context is destroyed by hand.
        eglDestroyContext(display, context);
        fail("eglMakeCurrent");
    }

    gl.GenTextures(1, &colorTexture_);
    gl.BindTexture(GL_TEXTURE_2D, colorTexture_);
    // The default minification filter needs mipmaps, and this texture has one level.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Bindings go back to 0 so that the context agrees with the default record set at the end.
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.GenRenderbuffers(1, &depthBuffer_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        throw GraphicsException("Headless EGL: incomplete framebuffer");
    }
    defaultFramebuffer = framebuffer_;
    // Everything the record tracks is at OpenGL's defaults again.
    GL_State::current = GL_State();
}

EglHeadlessHost::~EglHeadlessHost() { release(); }

void EglHeadlessHost::release() {
    // A null context_ marks a released host, so a second call does nothing.
    if (!context_) return;
    EGLDisplay display = static_cast<EGLDisplay>(display_);
    // The object names belong to this context, so it must be current while they are deleted.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
    if (framebuffer_) gl.DeleteFramebuffers(1, &framebuffer_);
    if (depthBuffer_) gl.DeleteRenderbuffers(1, &depthBuffer_);
    if (colorTexture_) gl.DeleteTextures(1, &colorTexture_);
    // Another host may have put its own framebuffer here since; that one is left alone.
    if (defaultFramebuffer == framebuffer_) defaultFramebuffer = 0;
    framebuffer_ = depthBuffer_ = colorTexture_ = 0;
    // Leaves the thread without a current context, so another host must call makeCurrent before
    // its next GL call.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    context_ = nullptr;
}

void EglHeadlessHost::makeCurrent() {
    eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   static_cast<EGLContext>(context_));
}

void EglHeadlessHost::bindScreen() { gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

std::vector<uint8_t> EglHeadlessHost::readPixels(int x, int y, int width, int height) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (pixels.empty()) return pixels;
    std::vector<uint8_t> upside(pixels.size());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: with height_ 100, y 10 and height 20, reading starts at row
    // 70.
    gl.ReadPixels(x, height_ - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upside.data());
    const size_t row = static_cast<size_t>(width) * 4;
    // The first row read is the lowest, so with height 3 row 0 goes to row 2 and row 2 to row 0.
    for (int r = 0; r < height; ++r)
        std::copy(upside.begin() + static_cast<long>(r * row),
                  upside.begin() + static_cast<long>((r + 1) * row),
                  pixels.begin() + static_cast<long>((height - 1 - r) * row));
    return pixels;
}

// Waits until the GL commands issued so far are complete; there is no window surface to swap.
void EglHeadlessHost::present() { gl.Finish(); }

}  // namespace gles2
}  // namespace gr
