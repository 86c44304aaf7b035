/*
 * Keeps one drawable framebuffer in step with the view's pixel size and presents it through the
 * host. The constructor settles the back end and makes the drawing context; the framebuffer
 * follows later, from startRender, layoutSubviews or isRenderActive, each of which destroys the
 * old one before creating the new. The back-end choice is shared by all views, whereas sizes and
 * GL names belong to each view. While renderThread_ is set, startRender and layoutSubviews leave
 * the framebuffer alone.
 */
#include <framework/MyEAGLView.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <device/DeviceProfile.h>
#include <framework/Host.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/createContext.h>
#include <gr/gles2/defaultFramebuffer.h>

namespace framework {

namespace {

// Written by every view made; read by the back-end dependent operations.
int selectedBackend = gr::Context::PLATFORM_NONE;

// The order of the list decides: for {6, 1} the 6 is passed over and 1 returned if OpenGL ES 2 is
// supported. A null list, an empty one and one without a usable id all end in the exception.
int pickBackend(const std::vector<int>* renderers) {
    if (renderers) {
        for (int id : *renderers) {
            if (id == gr::Context::PLATFORM_GLES2 && gr::gles2::isSupported()) return id;
        }
    }
    throw gr::GraphicsException("Selected graphics backends not supported");
}

}  // namespace

MyEAGLView::MyEAGLView(Host& host, const platform::Rect& frame, int bits, bool useDepth,
                       const std::vector<int>* renderers)
    : platform::View(frame), host_(host) {
    // Chosen first: the kind of drawable depends on it.
    selectedBackend = pickBackend(renderers);
    contentScale_ = platform::currentDevice().scale;
    m_useDepth = useDepth;
    if (selectedBackend == gr::Context::PLATFORM_GLES2) createEAGLContext(bits);
}

// The rendering context is let go while the drawing context still exists. GL deletes act on
// whichever context is current, so the framebuffer is deleted by name only when the host's context
// is the current one.
MyEAGLView::~MyEAGLView() {
    m_context = nullptr;
    if (!eaglContext_) return;
    if (host_.isCurrent()) {
        destroyFramebufferGLES2();
        host_.clearCurrent();
    }
    host_.destroyGLContext();
}

int MyEAGLView::selectedRenderer() { return selectedBackend; }

void MyEAGLView::createEAGLContext(int bits) {
    eaglContext_ = host_.createGLContext(bits, m_useDepth) && host_.makeCurrent();
    if (!eaglContext_) throw gr::GraphicsException("Failed to create EAGLContext");
    // Same rule as the host's: exactly 32 selects RGBA8, so 24 still gives RGB565.
    colorFormat_ = bits == 32 ? COLOR_RGBA8 : COLOR_RGB565;
}

gr::Context* MyEAGLView::createContext(int width, int height, gr::Context::OrientationType orientation,
                                       void (*presentFunction)()) {
    if (selectedBackend == gr::Context::PLATFORM_GLES2)
        m_context = gr::gles2::createContext(width, height, orientation, presentFunction, &host_);
    else
        m_context = nullptr;
    return m_context.ptr();
}

void MyEAGLView::present() {
    if (selectedBackend == gr::Context::PLATFORM_GLES2) presentGLES2();
}

void MyEAGLView::presentGLES2() {
    // The host shows whichever colour renderbuffer is bound, and drawing may have bound another
    // one since the framebuffer was built.
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
    host_.presentLayer();
}

void MyEAGLView::startRender() {
    // Set before the early return, so the view counts as active even when no framebuffer is built
    // here. Otherwise the rebuild is unconditional, unlike in layoutSubviews.
    renderActive_ = true;
    if (selectedBackend != gr::Context::PLATFORM_GLES2 || renderThread_) return;
    host_.makeCurrent();
    destroyFramebuffer();
    createFramebuffer();
}

// Points times scale, fractions cut off: 100.5 points at scale 3 are 301 pixels.
void MyEAGLView::pixelSize(int* width, int* height) const {
    *width = static_cast<int>(frame().width * contentScale_);
    *height = static_cast<int>(frame().height * contentScale_);
}

void MyEAGLView::layoutSubviews() {
    if (selectedBackend != gr::Context::PLATFORM_GLES2 || renderThread_) return;
    int w, h;
    pixelSize(&w, &h);
    if (w == backingWidth_ && h == backingHeight_) return;
    host_.makeCurrent();
    destroyFramebuffer();
    createFramebuffer();
}

bool MyEAGLView::isRenderActive() {
    if (!renderActive_) return false;
    if (selectedBackend != gr::Context::PLATFORM_GLES2) return true;
    // Both sizes are 0 only until a framebuffer has been built, so the first query after
    // activation can build it late. The answer stays true whether or not the new framebuffer is
    // complete.
    if (backingWidth_ != 0 || backingHeight_ != 0) return true;
    destroyFramebuffer();
    createFramebuffer();
    return renderActive_;
}

bool MyEAGLView::createFramebuffer() {
    return selectedBackend == gr::Context::PLATFORM_GLES2 && createFramebufferGLES2();
}

void MyEAGLView::destroyFramebuffer() {
    if (selectedBackend == gr::Context::PLATFORM_GLES2) destroyFramebufferGLES2();
}

bool MyEAGLView::createFramebufferGLES2() {
    int w, h;
    pixelSize(&w, &h);
    // Must precede the storage calls below, which take their size from the layer.
    host_.setLayerSize(w, h);
    ++builds_;
    if (host_.providesFramebuffer()) {
        // The window system's framebuffer, with the depth buffer asked for when
        // the drawing context was made.
        viewFramebuffer_ = viewRenderbuffer_ = 0;
        gr::gles2::defaultFramebuffer = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        host_.getLayerSize(&backingWidth_, &backingHeight_);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glGenFramebuffers(1, &viewFramebuffer_);
    glGenRenderbuffers(1, &viewRenderbuffer_);
    // Published because the drawable is not framebuffer 0 in this case.
    gr::gles2::defaultFramebuffer = viewFramebuffer_;
    glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
    // The drawable's storage: the layer's size in its colour format.
    int layerW = 0, layerH = 0;
    host_.getLayerSize(&layerW, &layerH);
    glRenderbufferStorage(GL_RENDERBUFFER, colorFormat_ == COLOR_RGBA8 ? GL_RGBA8_OES : GL_RGB565, layerW, layerH);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, viewRenderbuffer_);
    // Read back rather than taken from w and h: the depth buffer must match the colour buffer's
    // real size, or an OpenGL ES 2 framebuffer is incomplete.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);
    if (m_useDepth) {
        glGenRenderbuffers(1, &depthRenderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, backingWidth_, backingHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer_);
        // Making the depth storage moved the binding; the colour renderbuffer has to be the bound
        // one again for presenting.
        glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Zero names are skipped, so calling this twice or with the host's own framebuffer deletes
// nothing. The backing sizes stay unchanged, so layoutSubviews does not notice a destroyed
// framebuffer by itself; rebuilding callers create the next one at once.
void MyEAGLView::destroyFramebufferGLES2() {
    if (viewFramebuffer_) glDeleteFramebuffers(1, &viewFramebuffer_);
    if (viewRenderbuffer_) glDeleteRenderbuffers(1, &viewRenderbuffer_);
    viewFramebuffer_ = viewRenderbuffer_ = 0;
    if (depthRenderbuffer_) {
        glDeleteRenderbuffers(1, &depthRenderbuffer_);
        depthRenderbuffer_ = 0;
    }
}

}  // namespace framework
