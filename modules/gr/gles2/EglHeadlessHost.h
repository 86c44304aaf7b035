// A real OpenGL ES 2.0 context without a window: EGL on Mesa's surfaceless
// platform, made current on the calling thread, with a framebuffer object (RGBA
// colour texture and 16-bit depth) standing in for the screen. Used by tests and by
// headless runs. Each new host resets GL_State::current, since a new context starts
// with OpenGL's defaults.
#pragma once

#include <cstdint>
#include <vector>

namespace gr {
namespace gles2 {

class EglHeadlessHost {
public:
    // Throws gr::GraphicsException when no ES 2 context can be made.
    EglHeadlessHost(int width, int height);
    ~EglHeadlessHost();
    EglHeadlessHost(const EglHeadlessHost&) = delete;
    EglHeadlessHost& operator=(const EglHeadlessHost&) = delete;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    // The framebuffer object serving as the screen; also in defaultFramebuffer.
    uint32_t getFramebuffer() const { return framebuffer_; }

    void makeCurrent();
    // Binds the screen framebuffer (no state-record involvement: framebuffer
    // bindings are not part of it).
    void bindScreen();

    // RGBA bytes of the rectangle of the bound framebuffer, rows from the top down;
    // x and y are top-left based like the engine's 2D coordinates.
    std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;

    // A present function for contexts drawn into this host: finishes the frame.
    static void present();

private:
    void release();

    void* display_ = nullptr;
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0;
    uint32_t colorTexture_ = 0;
    uint32_t depthBuffer_ = 0;
    int width_;
    int height_;
};

}  // namespace gles2
}  // namespace gr
