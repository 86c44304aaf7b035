// The GL view on the headless host: back-end choice, drawable format, depth
// buffer, and the framebuffer rebuild rule with the published framebuffer name.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <device/DeviceProfile.h>
#include <framework/MyEAGLView.h>
#include <framework/headless/HeadlessHost.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <io/test/TempDir.h>

using framework::MyEAGLView;
using gr::Context;

namespace {

// On the tablet profile the backing size equals these numbers, as the tests below check; on the
// phone profile it is twice the size in points.
const platform::Rect SCREEN{0, 0, 768, 1024};

std::vector<int> list(std::initializer_list<int> ids) { return ids; }

// Needs a current GL context, and leaves the queried renderbuffer bound. The result stays -1 if GL
// does not write a value.
GLint renderbufferParameter(GLuint name, GLenum parameter) {
    GLint value = -1;
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    return value;
}

struct GLViewTest : ::testing::Test {
    // Set before each test because one of them switches the process-wide device to the phone
    // profile.
    void SetUp() override { platform::setCurrentDevice(platform::DeviceProfile::tablet()); }
    // These tests call the view directly and do not run a frame loop, so the host gets no clock of
    // its own.
    framework::HeadlessHost::Options noClock() {
        framework::HeadlessHost::Options o;
        o.ownClock = false;
        return o;
    }
};

// Entries 6 and 3 are passed over when 1 follows them, and the choice falls on PLATFORM_GLES2. A
// list with no supported entry fails in the same way as an empty one.
TEST_F(GLViewTest, BackendIsTheFirstSupportedOfTheList) {
    framework::HeadlessHost host(noClock());
    struct Case {
        std::vector<int> renderers;
        bool ok;
    } cases[] = {{list({6, 1}), true}, {list({3, 1}), true}, {list({1}), true}, {list({6}), false}, {list({}), false}};
    for (const Case& c : cases) {
        // errorOf turns the outcome into text, either the exception's message or "no exception",
        // so good and bad cases share one comparison.
        const std::string error = iotest::errorOf<gr::GraphicsException>([&] {
            lang::Ptr<MyEAGLView> view(new MyEAGLView(host, SCREEN, 16, false, &c.renderers));
            EXPECT_EQ(MyEAGLView::selectedRenderer(), Context::PLATFORM_GLES2);
        });
        EXPECT_EQ(error, c.ok ? "no exception" : "Selected graphics backends not supported") << c.renderers.size();
    }
    // A null list is treated like an empty one and not dereferenced.
    EXPECT_EQ(iotest::errorOf<gr::GraphicsException>([&] { MyEAGLView v(host, SCREEN, 16, false, nullptr); }),
              "Selected graphics backends not supported");
}

// The renderer list is a valid one, so the failure must come from creating the context and carries
// a different message from the back-end choice.
TEST_F(GLViewTest, NoDrawingContextFails) {
    framework::HeadlessHost::Options o = noClock();
    o.failGLContext = true;
    framework::HeadlessHost host(o);
    const auto renderers = list({1});
    EXPECT_EQ(iotest::errorOf<gr::GraphicsException>([&] { MyEAGLView v(host, SCREEN, 16, false, &renderers); }),
              "Failed to create EAGLContext");
}

// Only 32 bits select the 8-bit channels. The 24-bit case falls to the 16-bit format, whose 5-6-5
// layout explains why green has one bit more than red.
TEST_F(GLViewTest, BitsChooseTheDrawableFormatAndDepthFollowsItsSize) {
    const struct {
        int bits;
        bool depth;
        GLint red, green;
    } cases[] = {{32, false, 8, 8}, {16, true, 5, 6}, {24, false, 5, 6}};
    for (const auto& c : cases) {
        framework::HeadlessHost host(noClock());
        const auto renderers = list({1});
        lang::Ptr<MyEAGLView> view(new MyEAGLView(host, SCREEN, c.bits, c.depth, &renderers));
        EXPECT_EQ(view->drawableColorFormat(),
                  c.bits == 32 ? MyEAGLView::COLOR_RGBA8 : MyEAGLView::COLOR_RGB565);
        // The queries below need the framebuffer and its renderbuffers to exist, so rendering is
        // started first.
        view->startRender();
        EXPECT_EQ(renderbufferParameter(view->getColorRenderbuffer(), GL_RENDERBUFFER_RED_SIZE), c.red) << c.bits;
        EXPECT_EQ(renderbufferParameter(view->getColorRenderbuffer(), GL_RENDERBUFFER_GREEN_SIZE), c.green);
        EXPECT_EQ(view->getBackingWidth(), 768);
        EXPECT_EQ(view->getBackingHeight(), 1024);
        // The status call looks at whatever framebuffer is bound, so the view's own has to be
        // bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, view->getFramebuffer());
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        if (c.depth) {
            ASSERT_NE(view->getDepthRenderbuffer(), 0u);
            // OpenGL ES 2 requires all attachments of a framebuffer to have the same size, so
            // depth must match the 768 by 1024 colour buffer.
            EXPECT_EQ(renderbufferParameter(view->getDepthRenderbuffer(), GL_RENDERBUFFER_WIDTH), 768);
            EXPECT_EQ(renderbufferParameter(view->getDepthRenderbuffer(), GL_RENDERBUFFER_HEIGHT), 1024);
            EXPECT_EQ(renderbufferParameter(view->getDepthRenderbuffer(), GL_RENDERBUFFER_DEPTH_SIZE), 16);
        } else {
            // Name 0 is no renderbuffer at all in GL, which here means that no depth buffer was
            // made.
            EXPECT_EQ(view->getDepthRenderbuffer(), 0u);
        }
    }
}

// Follows one view through moves and turns. The phone's scale of 2 makes 320 by 568 points a
// buffer of 640 by 1136 pixels, and that pixel size decides about a rebuild.
TEST_F(GLViewTest, RebuildsOnlyWhenThePixelSizeChanges) {
    platform::DeviceProfile phone = platform::DeviceProfile::phone();
    platform::setCurrentDevice(phone);
    framework::HeadlessHost host(noClock());
    const auto renderers = list({1});
    lang::Ptr<MyEAGLView> view(new MyEAGLView(host, platform::Rect{0, 0, 320, 568}, 16, true, &renderers));
    EXPECT_EQ(view->contentScaleFactor(), 2.f);
    EXPECT_FALSE(view->isRenderActive());
    view->startRender();
    EXPECT_TRUE(view->isRenderActive());
    EXPECT_EQ(view->getBackingWidth(), 640);  // points times the scale
    EXPECT_EQ(gr::gles2::defaultFramebuffer, view->getFramebuffer());
    // Taken after the first build, so the later checks count rebuilds without depending on how
    // many builds the start needed.
    const int builds = view->framebufferBuilds();

    view->layoutSubviews();  // same size: nothing
    view->setFrame(platform::Rect{10, 10, 320, 568});
    view->layoutSubviews();  // moved, not resized: nothing
    EXPECT_EQ(view->framebufferBuilds(), builds);

    view->setFrame(platform::Rect{0, 0, 568, 320});  // turned
    view->layoutSubviews();
    EXPECT_EQ(view->framebufferBuilds(), builds + 1);
    // The turned frame is 568 points wide, which at scale 2 gives 1136 pixels.
    EXPECT_EQ(view->getBackingWidth(), 1136);
    EXPECT_EQ(view->getBackingHeight(), 640);
    // Drawing code finds the view's framebuffer through this published name, so it must still
    // agree after a rebuild.
    EXPECT_EQ(gr::gles2::defaultFramebuffer, view->getFramebuffer());
    // The depth buffer has to be rebuilt together with the colour buffer, or the two sizes would
    // no longer match.
    EXPECT_EQ(renderbufferParameter(view->getDepthRenderbuffer(), GL_RENDERBUFFER_WIDTH), 1136);

    view->setRenderThread(true);  // another thread renders: the view leaves it alone
    view->setFrame(platform::Rect{0, 0, 320, 568});
    view->layoutSubviews();
    view->startRender();
    // The frame is back at 640 by 1136 pixels, which would normally need a rebuild, yet neither
    // layoutSubviews nor startRender makes one while the render thread flag is set.
    EXPECT_EQ(view->framebufferBuilds(), builds + 1);
}

// Draws one plain colour through a context made by the view, presents it and reads a pixel back.
TEST_F(GLViewTest, PresentShowsTheColourRenderbuffer) {
    framework::HeadlessHost host(noClock());
    const auto renderers = list({1});
    lang::Ptr<MyEAGLView> view(new MyEAGLView(host, SCREEN, 32, false, &renderers));
    view->startRender();
    lang::Ptr<Context> context(view->createContext(768, 1024, Context::ORIENTATION_0, nullptr));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(view->context(), context.ptr());
    // Full green with no red or blue, so swapping red and blue would make no difference to the
    // result.
    context->clear(0xFF00FF00u, true, false, false);
    view->present();
    EXPECT_EQ(host.presents(), 1);
    // Presenting shows the renderbuffer that is bound, so the colour buffer has to be the bound
    // one, not the depth buffer or a leftover from another call.
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), view->getColorRenderbuffer());
    uint8_t pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The bytes come in the order red, green, blue, alpha, so index 1 is green.
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
}

}  // namespace
