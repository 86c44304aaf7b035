// The immediate drawing device: attributes from a client-memory layout, one
// triangle-list draw, and the pixels it makes with a built-in material.
#include <gr/Shader.h>
#include <gr/dev/VertexLayout.h>
#include <gr/gles2/GL_Device.h>

#include "ContextTestSupport.h"

using gr::dev::VertexElement;
using gr::dev::VertexLayout;
using grtest::GlRecorder;

namespace {

// Each test gets a small context of its own through ContextTest. The tests put a shader on the
// device, let GlRecorder note the GL calls that drawTriangles makes, and compare the text of those
// calls and one pixel read back.
class GL_DeviceTest : public grtest::ContextTest {
protected:
    GL_DeviceTest() : ContextTest(32, 32) {}
};

// Three 4-byte floats and four bytes pack into 16 bytes without padding. The layout below and the
// stride of 16 expected in the recorded calls both depend on this.
struct Vertex {
    float position[3];
    uint8_t colour[4];
};

VertexLayout positionColourLayout() {
    VertexLayout layout;
    layout.stride = sizeof(Vertex);
    VertexElement position;
    position.offset = 0;
    position.format = VertexElement::makeFormat(3, VertexElement::TYPE_FLOAT);
    position.usage = VertexElement::USAGE_POSITION;
    VertexElement colour;
    // The colour follows three floats of 4 bytes, 3 * 4 = 12. This number must change with Vertex.
    colour.offset = 12;
    colour.format = VertexElement::makeFormat(4, VertexElement::TYPE_UBYTE);
    colour.usage = VertexElement::USAGE_DIFFUSE;
    // Normalizing makes a byte of 255 arrive in the shader as 1.0. It shows up as the 1 after 5121
    // in the expected pointer call.
    colour.normalized = true;
    layout.elements = {position, colour};
    return layout;
}

}  // namespace

TEST_F(GL_DeviceTest, TwoTrianglesOfPositionAndColour) {
    const Vertex v[6] = {{{-1, -1, 0}, {255, 255, 0, 255}}, {{1, -1, 0}, {255, 255, 0, 255}},
                         {{-1, 1, 0}, {255, 255, 0, 255}},  {{-1, 1, 0}, {255, 255, 0, 255}},
                         {{1, -1, 0}, {255, 255, 0, 255}},  {{1, 1, 0}, {255, 255, 0, 255}}};
    gr::Shader* material = context_->getVertexColorShader(false);
    gr::gles2::GL_Device* device = context_->getDevice();
    ASSERT_NE(device, nullptr);
    device->setShader(material);
    EXPECT_EQ(device->getShader(), material);
    material->setMatrix(gr::Shader::PARAM_TOTALTM, math::float4x4(1.f));
    material->setFloat("ALPHA_FACTOR", 1.f);
    ASSERT_EQ(material->begin(), 1);
    material->beginPass(0);
    // Recording starts after beginPass, so the UseProgram check further down concerns
    // drawTriangles alone: it must draw with the program already bound.
    GlRecorder rec;
    device->drawTriangles(0, 2, positionColourLayout(), v);
    rec.recording = false;
    material->endPass();
    material->end();
    // Mode 4 is GL_TRIANGLES, and two triangles take 2 * 3 = 6 vertices.
    EXPECT_EQ(rec.matching("DrawArrays("), std::vector<std::string>{"DrawArrays(4, 0, 6)"});
    EXPECT_EQ(rec.matching("EnableVertexAttribArray(").size(), 2u);
    EXPECT_EQ(rec.matching("DisableVertexAttribArray(").size(), 2u);
    EXPECT_TRUE(rec.matching("UseProgram(").empty());
    const std::vector<std::string> pointers = rec.matching("VertexAttribPointer(");
    ASSERT_EQ(pointers.size(), 2u);
    // 5126 is GL_FLOAT and 5121 is GL_UNSIGNED_BYTE; the arguments after the type are the
    // normalize flag and the stride.
    EXPECT_NE(pointers[0].find(", 3, 5126, 0, 16, p)"), std::string::npos) << pointers[0];
    EXPECT_NE(pointers[1].find(", 4, 5121, 1, 16, p)"), std::string::npos) << pointers[1];
    EXPECT_EQ(pixels(16, 16), (std::vector<uint8_t>{255, 255, 0, 255}));
}

TEST_F(GL_DeviceTest, EmptyLayoutsStillDrawAndOtherUsagesAreSkipped) {
    gr::gles2::GL_Device* device = context_->getDevice();
    device->setShader(context_->getVertexColorShader(false));
    GlRecorder rec;
    // A default layout has no elements, so no attribute reads the null vertex pointer and the draw
    // call still goes out.
    device->drawTriangles(0, 2, VertexLayout(), nullptr);
    EXPECT_EQ(rec.matching("DrawArrays("), std::vector<std::string>{"DrawArrays(4, 0, 6)"});
    EXPECT_TRUE(rec.matching("EnableVertexAttribArray(").empty());

    rec.calls.clear();
    VertexLayout layout = positionColourLayout();
    layout.elements[1].usage = 0x40;       // names no attribute
    layout.elements[0].format = VertexElement::makeFormat(3, 9);  // no such type
    const Vertex v[3] = {};
    device->drawTriangles(0, 1, layout, v);
    const std::vector<std::string> pointers = rec.matching("VertexAttribPointer(");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_NE(pointers[0].find(", 3, 1280, "), std::string::npos) << pointers[0];  // GL_INVALID_ENUM

    // Without a material nothing is drawn.
    device->setShader(nullptr);
    rec.calls.clear();
    device->drawTriangles(0, 2, layout, v);
    EXPECT_TRUE(rec.calls.empty());
    gr::gles2::gl.GetError();  // the invalid type above left an error behind
}
