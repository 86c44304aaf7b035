// A real OpenGL ES 2 rendering context for tests: a headless host of a given size,
// the context made by the back-end factory on it, the bundle at the repository's
// data folder (the engine's own effect files) and a scratch folder per test.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gr/Image.h>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/createContext.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>

#include "GlTestSupport.h"

namespace grtest {

inline std::string sourceRoot() {
    const char* root = std::getenv("PLUMORA_SOURCE_DIR");
    return root ? root : PLUMORA_SOURCE_ROOT;
}

class ContextTest : public ::testing::Test {
protected:
    explicit ContextTest(int width = 128, int height = 96) : width_(width), height_(height) {}

    void SetUp() override {
        host_.reset(new gr::gles2::EglHeadlessHost(width_, height_));
        io::setBundlePath(sourceRoot() + "/data/");
        context_ = static_cast<gr::gles2::GL_Context*>(
            gr::gles2::createContext(width_, height_, gr::Context::ORIENTATION_0, &presented, nullptr));
        context_->setShaderPath("shaders/");
        presentCount() = 0;
    }
    void TearDown() override {
        context_ = nullptr;
        host_.reset();
        scratch_.reset();
    }

    // A fresh folder under the system's temporary folder, removed after the test.
    const std::string& scratchFolder() {
        if (!scratch_) scratch_.reset(new iotest::TempDir);
        return scratch_->path;
    }

    gr::RenderBatcher& batcher() { return *context_->getRenderBatcher(); }
    // RGBA bytes of the screen framebuffer, top row first.
    std::vector<uint8_t> pixels(int x, int y, int w = 1, int h = 1) { return host_->readPixels(x, y, w, h); }

    static int& presentCount() {
        static int n = 0;
        return n;
    }
    static void presented() {
        ++presentCount();
        gr::gles2::EglHeadlessHost::present();
    }

    int width_;
    int height_;
    std::unique_ptr<gr::gles2::EglHeadlessHost> host_;
    lang::Ptr<gr::gles2::GL_Context> context_;
    std::unique_ptr<iotest::TempDir> scratch_;
};

}  // namespace grtest
