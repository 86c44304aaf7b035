// The full-screen GL view the game draws into: picks the rendering back end from
// the configuration's preference list, makes the OpenGL ES 2 drawing context
// through the host, builds its framebuffer (colour renderbuffer on the host's
// drawable, optional 16-bit depth) whenever its pixel size changes or rendering
// starts, creates the engine's rendering context on top and presents frames.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include <gr/Context.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace framework {

class Host;

class MyEAGLView : public platform::View {
public:
    // Back-end ids besides gr::Context::PLATFORM_GLES2 (1); none is supported here.
    static constexpr int BACKEND_METAL = 6;
    enum ColorFormat { COLOR_RGB565, COLOR_RGBA8 };

    // frame in points. Selects the first supported back end of renderers and makes
    // its drawing context. Throws gr::GraphicsException "Selected graphics
    // backends not supported" (also for an empty or null list) and "Failed to
    // create EAGLContext". host is not owned and outlives the view.
    MyEAGLView(Host& host, const platform::Rect& frame, int bits, bool useDepth,
               const std::vector<int>* renderers);
    // Releases the rendering context, then the drawing context.
    ~MyEAGLView() override;

    // The back end chosen by the last view made (process-wide).
    static int selectedRenderer();

    // A rendering context of the portrait pixel size (width and height exchanged
    // by the context for orientations 1 and 3); null for a back end without one.
    // The view keeps a reference.
    gr::Context* createContext(int width, int height, gr::Context::OrientationType orientation,
                               void (*presentFunction)());
    gr::Context* context() const { return m_context.ptr(); }

    void present();
    void startRender();
    // Rebuilds the framebuffer when the pixel size of the bounds differs from the
    // backing size (unless another thread renders).
    void layoutSubviews();
    bool isRenderActive();
    // Answers whether the framebuffer is complete; callers ignore it.
    bool createFramebuffer();
    void destroyFramebuffer();
    void setRenderThread(bool renderThread) { renderThread_ = renderThread; }

    float contentScaleFactor() const { return contentScale_; }
    ColorFormat drawableColorFormat() const { return colorFormat_; }
    int getBackingWidth() const { return backingWidth_; }
    int getBackingHeight() const { return backingHeight_; }
    uint32_t getFramebuffer() const { return viewFramebuffer_; }
    uint32_t getColorRenderbuffer() const { return viewRenderbuffer_; }
    uint32_t getDepthRenderbuffer() const { return depthRenderbuffer_; }
    // How often the framebuffer was built (tests of the rebuild rule).
    int framebufferBuilds() const { return builds_; }

private:
    void createEAGLContext(int bits);
    bool createFramebufferGLES2();
    void destroyFramebufferGLES2();
    void presentGLES2();
    void pixelSize(int* width, int* height) const;

    Host& host_;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    bool eaglContext_ = false;  // the host holds the drawing context while set
    bool renderThread_ = false;
    bool renderActive_ = false;
    uint32_t viewRenderbuffer_ = 0;
    uint32_t viewFramebuffer_ = 0;
    uint32_t depthRenderbuffer_ = 0;
    bool m_useDepth = false;
    lang::Ptr<gr::Context> m_context;
    float contentScale_ = 1.f;
    ColorFormat colorFormat_ = COLOR_RGB565;
    int builds_ = 0;
};

}  // namespace framework
