// OpenGL ES 2 primitives on a real context: buffer objects and client arrays both
// drawing pixels, upload on unlock, attribute types, statistics, sorting on draw
// and the fallback when the driver has no buffer objects.
#include <gr/gles2/GL_Primitive.h>

#include <cstring>

#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Shader_Platform.h>

#include "DrawHelper.h"
#include "GlTestSupport.h"

using gr::gles2::GL_Primitive;
using math::float4;

namespace {

// Positions go out unchanged as clip coordinates, so corners at -1 and 1 cover the whole viewport
// without any matrix.
const char* VS =
    "attribute vec3 DT_POSITION;\nattribute vec4 DT_DIFFUSE;\nvarying vec4 c;\n"
    "void main() { c = DT_DIFFUSE; gl_Position = vec4(DT_POSITION, 1.0); }\n";
// The colour is written as it arrives. With normalised bytes a pixel can be compared directly with
// the 0 to 255 values that were set.
const char* FS = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// Position takes 3 * 4 = 12 bytes and diffuse takes 4. Each attribute has an array of its own,
// which is why the pointer calls are expected with strides 12 and 4 and not a common 16.
gr::VertexFormat positionColour() {
    gr::VertexFormat f;
    f.setPositionFormat(gr::DF_FLOAT3);
    f.setDiffuseFormat(gr::DF_BYTE4);
    return f;
}

// Two triangles covering the screen in one colour (0..255 per channel).
void fillScreenQuad(gr::Primitive& p, const float4& colour, bool indexed) {
    const float4 corners[4] = {float4(-1, -1, 0, 1), float4(1, -1, 0, 1), float4(-1, 1, 0, 1),
                               float4(1, 1, 0, 1)};
    // The same corner order as the index list 0, 1, 2, 2, 1, 3, so the indexed and the plain form
    // draw identical triangles.
    const float4 list[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
    const float4 colours[6] = {colour, colour, colour, colour, colour, colour};
    // The lock is held until the function returns. Its release is what sends the data to the
    // buffer objects of a primitive that has them, so a draw must come after this function.
    gr::ContextObject::ScopedLock lock(&p, gr::ContextObject::LOCK_WRITE);
    if (indexed) {
        p.setPositions(0, corners, 4);
        p.setDiffuse(0, colours, 4);
        const uint32_t idx[6] = {0, 1, 2, 2, 1, 3};
        p.setIndices(0, idx, 6);
    } else {
        p.setPositions(0, list, 6);
        p.setDiffuse(0, colours, 6);
    }
}

// The tests run on a real GL context from GlTest, with a 64 by 64 viewport and a simple program
// bound. Primitives are made against a TestContext, whose statistics the tests read, while pixels
// come back through the host.
class GL_PrimitiveTest : public grtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        program_ = grtest::makeProgram(VS, FS);
        grtest::useProgram(program_->getProgram());
        // The program is bound in GL and also recorded as the platform's current one. A test that
        // draws with another program has to do both.
        gr::gles2::GL_Shader_Platform::setCurrent(program_.ptr());
        gr::gles2::gl.Viewport(0, 0, 64, 64);
        context_ = new grtest::TestContext;
    }
    void TearDown() override {
        // The current record is cleared before the program is released, so it does not outlive the
        // object it names, and both happen before the base teardown.
        gr::gles2::GL_Shader_Platform::clearCurrent();
        program_ = nullptr;
        GlTest::TearDown();
    }
    std::vector<uint8_t> pixel(int x, int y) { return host_->readPixels(x, y, 1, 1); }

    lang::Ptr<gr::gles2::GL_Shader_Platform> program_;
    lang::Ptr<grtest::TestContext> context_;
};

}  // namespace

TEST_F(GL_PrimitiveTest, BothPathsDrawTheSamePixels) {
    ASSERT_TRUE(GL_Primitive::detectBufferObjects());  // an ES 2.0 context has them
    // Usage 0 asks for buffer objects. Each case has a different colour, so a draw that did
    // nothing would leave the previous case's pixels and fail. The alpha of 128 must come back
    // unchanged, which it would not if blending were on.
    struct Case {
        int usage;
        bool indexed;
        float4 colour;
        std::vector<uint8_t> expected;
    } cases[] = {
        {GL_Primitive::USAGE_MEMORY, false, float4(255, 0, 0, 255), {255, 0, 0, 255}},
        {GL_Primitive::USAGE_MEMORY, true, float4(0, 255, 0, 255), {0, 255, 0, 255}},
        {0, false, float4(0, 0, 255, 255), {0, 0, 255, 255}},
        {0, true, float4(255, 255, 255, 128), {255, 255, 255, 128}},
    };
    for (const Case& c : cases) {
        // The indexed form needs only the 4 corners and 6 indices; the plain one repeats corners
        // and needs 6 vertices.
        lang::Ptr<GL_Primitive> p = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(),
                                                     c.indexed ? 4 : 6, c.indexed ? 6 : 0, c.usage);
        EXPECT_EQ(p->getUsage(), c.usage);
        EXPECT_EQ(p->getVertexBuffer(gr::DT_POSITION) != 0, c.usage != GL_Primitive::USAGE_MEMORY);
        fillScreenQuad(*p, c.colour, c.indexed);
        // Recording starts after the fill, so uploads made on unlock stay out of the list and only
        // the draw is seen.
        grtest::GlRecorder rec;
        p->draw();
        rec.recording = false;
        EXPECT_EQ(pixel(5, 5), c.expected) << "usage " << c.usage << " indexed " << c.indexed;
        // The two pixels lie on opposite sides of the quad's diagonal, so each triangle is
        // checked.
        EXPECT_EQ(pixel(60, 60), c.expected);
        const std::string colourType = std::to_string(GL_UNSIGNED_BYTE) + ", 1, 4, p)";  // normalised bytes
        const std::vector<std::string> pointers = rec.matching("VertexAttribPointer(");
        ASSERT_EQ(pointers.size(), 2u);
        EXPECT_NE(pointers[1].find(colourType), std::string::npos) << pointers[1];
        EXPECT_NE(pointers[0].find("3, " + std::to_string(GL_FLOAT) + ", 0, 12, p)"), std::string::npos);
        // A memory primitive reports buffer name 0, so for it the text searched for is a bind of
        // buffer 0. The draw must not make that call either.
        const bool bound = !rec.matching("BindBuffer(" + std::to_string(GL_ARRAY_BUFFER) + ", " +
                                         std::to_string(p->getVertexBuffer(gr::DT_DIFFUSE)) + ")")
                                .empty();
        EXPECT_EQ(bound, c.usage != GL_Primitive::USAGE_MEMORY);
        EXPECT_EQ(rec.matching("EnableVertexAttribArray(").size(), 2u);
        EXPECT_EQ(rec.matching("DisableVertexAttribArray(").size(), 2u);
    }
}

TEST_F(GL_PrimitiveTest, UnlockSendsWhatTheLockAllows) {
    lang::Ptr<GL_Primitive> p =
        new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 4, 6, 0);
    // Six indices of 16 bits make the 12 bytes of the element upload.
    const std::string elementData = "BufferData(" + std::to_string(GL_ELEMENT_ARRAY_BUFFER) + ", 12, p, ";
    const std::string arrayData = "BufferData(" + std::to_string(GL_ARRAY_BUFFER) + ", ";
    // Two array uploads are one for positions and one for colours. LOCK_VERTICES_ONLY keeps the
    // index data from being sent again, and a read lock sends nothing.
    struct Case {
        int flags;
        size_t elementUploads;
        size_t arrayUploads;
    } cases[] = {
        {gr::ContextObject::LOCK_WRITE, 1, 2},
        {gr::ContextObject::LOCK_WRITE | gr::ContextObject::LOCK_VERTICES_ONLY, 0, 2},
        {gr::ContextObject::LOCK_READ, 0, 0},
    };
    for (const Case& c : cases) {
        grtest::GlRecorder rec;
        // Nothing is written between lock and unlock. What gets uploaded follows from the lock
        // flags alone, not from whether data changed.
        p->lock(c.flags);
        p->unlock();
        EXPECT_EQ(rec.matching(elementData).size(), c.elementUploads) << c.flags;
        EXPECT_EQ(rec.matching(arrayData).size(), c.arrayUploads) << c.flags;
        // The second unlock has no lock behind it.
        rec.calls.clear();
        p->unlock();
        EXPECT_TRUE(rec.matching("BufferData(").empty());
    }
    // Memory primitives never upload.
    lang::Ptr<GL_Primitive> memory = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(),
                                                      4, 6, GL_Primitive::USAGE_MEMORY);
    // A new recorder after construction, so that the check for no calls at all covers just lock
    // and unlock.
    grtest::GlRecorder rec;
    memory->lock(gr::ContextObject::LOCK_WRITE);
    memory->unlock();
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(GL_PrimitiveTest, StatisticsAndModes) {
    // Long lists reach GL in calls of whole primitives; the statistics still count
    // one draw of every vertex.
    struct Case {
        // Triangle lists count a third of the vertices, or of the indices where there are any,
        // rounded down: 1025 / 3 = 341. The single point must give 0 and not wrap below zero in
        // the unsigned counter.
        int type;
        size_t vertices;
        size_t indices;
        unsigned long primitives;
        // Lists are cut at 1020 vertices, which divides by both 2 and 3, so no line or triangle is
        // split: 2400 becomes 1020 + 1020 + 360. Of 1025 vertices 5 remain after the first call
        // and 3 of them are drawn. The strip of 1500 stays in one call, because its triangles
        // share vertices across any cut.
        std::vector<std::string> drawCalls;
    } cases[] = {
        {gr::Primitive::PRIM_LINESTRIP, 10, 0, 8, {"DrawArrays(3, 0, 10)"}},
        {gr::Primitive::PRIM_TRI, 9, 0, 3, {"DrawArrays(4, 0, 9)"}},
        {gr::Primitive::PRIM_TRIFAN, 5, 0, 3, {"DrawArrays(6, 0, 5)"}},
        {gr::Primitive::PRIM_POINT, 1, 0, 0, {"DrawArrays(0, 0, 1)"}},
        {gr::Primitive::PRIM_TRI, 4, 6, 2, {"DrawElements(4, 6, 5123, p)"}},
        {gr::Primitive::PRIM_LINE, 4, 4, 1, {"DrawElements(1, 4, 5123, p)"}},
        {gr::Primitive::PRIM_TRI, 1020, 0, 340, {"DrawArrays(4, 0, 1020)"}},
        {gr::Primitive::PRIM_TRI, 2400, 0, 800,
         {"DrawArrays(4, 0, 1020)", "DrawArrays(4, 1020, 1020)", "DrawArrays(4, 2040, 360)"}},
        // A trailing partial triangle is not paired with the next call's vertices.
        {gr::Primitive::PRIM_TRI, 1022, 0, 340, {"DrawArrays(4, 0, 1020)"}},
        {gr::Primitive::PRIM_TRI, 1025, 0, 341, {"DrawArrays(4, 0, 1020)", "DrawArrays(4, 1020, 3)"}},
        {gr::Primitive::PRIM_LINE, 1030, 0, 1028, {"DrawArrays(1, 0, 1020)", "DrawArrays(1, 1020, 10)"}},
        {gr::Primitive::PRIM_TRISTRIP, 1500, 0, 1498, {"DrawArrays(5, 0, 1500)"}},
    };
    for (const Case& c : cases) {
        // Statistics add up over draws, so each case starts from zero.
        context_->getStatistics() = gr::Context::Statistics();
        lang::Ptr<GL_Primitive> p = new GL_Primitive(context_.ptr(), c.type, positionColour(), c.vertices,
                                                     c.indices, GL_Primitive::USAGE_MEMORY);
        grtest::GlRecorder rec;
        p->draw();
        // The prefix matches both DrawArrays and DrawElements, so an extra call of the other kind
        // would also fail the comparison.
        EXPECT_EQ(rec.matching("Draw"), c.drawCalls) << c.drawCalls.front();
        const gr::Context::Statistics& s = context_->getStatistics();
        EXPECT_EQ(s.primitivesDrawn, 1u);
        EXPECT_EQ(s.trianglesDrawn, c.primitives) << c.drawCalls.front();
        // Vertices of a trailing partial triangle are counted although GL never gets them: the
        // case of 1022 draws 1020 and still reports 1022.
        EXPECT_EQ(s.verticesDrawn, c.vertices);
    }
}

TEST_F(GL_PrimitiveTest, DrawRangesAreClampedToTheData) {
    lang::Ptr<GL_Primitive> p = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 6,
                                                 6, GL_Primitive::USAGE_MEMORY);
    // Both ends lie past the data and are cut to 6. That leaves indices 3 to 5, the count of 3 in
    // the call, and vertices 2 to 5, the 4 in the statistics.
    p->setFirstIndex(3);
    p->setIndexEnd(60);
    p->setFirstVertex(2);
    p->setVertexEnd(100);
    grtest::GlRecorder rec;
    p->draw();
    EXPECT_EQ(rec.matching("DrawElements("), std::vector<std::string>{"DrawElements(4, 3, 5123, p)"});
    EXPECT_EQ(context_->getStatistics().verticesDrawn, 4u);
    p->setFirstIndex(5);
    p->setIndexEnd(2);  // an end before the start draws nothing
    rec.calls.clear();
    p->draw();
    // The call still reaches GL, but with a count of 0 and not the negative 2 - 5.
    EXPECT_EQ(rec.matching("DrawElements("), std::vector<std::string>{"DrawElements(4, 0, 5123, p)"});
}

TEST_F(GL_PrimitiveTest, WithoutBufferObjectsEveryPrimitiveUsesMemory) {
    grtest::GlTableGuard guard;
    // Static, because the replacement below has to be a plain function pointer. A lambda converts
    // to one only without captures, and it can use a static without capturing it.
    static GLubyte const* (*realGetString)(GLenum) = nullptr;
    realGetString = gr::gles2::gl.GetString;
    gr::gles2::gl.GetString = [](GLenum name) -> const GLubyte* {
        // Detection looks at both the version and the extensions, so both answers must be without
        // buffer objects for it to fail. Other names go through to the real function.
        if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("OpenGL ES-CM 1.1");
        if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_OES_texture_npot");
        return realGetString(name);
    };
    EXPECT_FALSE(GL_Primitive::detectBufferObjects());
    grtest::GlRecorder rec;
    lang::Ptr<GL_Primitive> p = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 4,
                                                 6, 0);
    EXPECT_FALSE(GL_Primitive::hasBufferObjects());
    // Usage 0 was asked for, but the primitive switched itself to memory. The usage passed in is
    // therefore a request, and getUsage tells what was made.
    EXPECT_EQ(p->getUsage(), GL_Primitive::USAGE_MEMORY);
    fillScreenQuad(*p, float4(255, 0, 255, 255), true);
    p->draw();
    EXPECT_TRUE(rec.matching("GenBuffers(").empty());
    EXPECT_TRUE(rec.matching("BindBuffer(").empty());
    EXPECT_TRUE(rec.matching("BufferData(").empty());
    // The calls have been checked by now; the pixel proves that the fallback draws properly and
    // does not merely avoid the buffer functions.
    rec.recording = false;
    EXPECT_EQ(pixel(30, 30), (std::vector<uint8_t>{255, 0, 255, 255}));

    // An extension is enough where the version says nothing.
    gr::gles2::gl.GetString = [](GLenum name) -> const GLubyte* {
        if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("OpenGL ES-CM 1.1");
        if (name == GL_EXTENSIONS) return reinterpret_cast<const GLubyte*>("GL_OES_vertex_buffer_object");
        return realGetString(name);
    };
    EXPECT_TRUE(GL_Primitive::detectBufferObjects());
    gr::gles2::gl.GetString = realGetString;
    // The next primitive made finds buffer objects again.
    lang::Ptr<GL_Primitive> q = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 4,
                                                 6, 0);
    EXPECT_TRUE(GL_Primitive::hasBufferObjects());
}

TEST_F(GL_PrimitiveTest, DeletedBuffersLeaveTheBindingRecord) {
    lang::Ptr<GL_Primitive> p =
        new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 4, 6, 0);
    fillScreenQuad(*p, float4(1, 2, 3, 4), true);
    p->draw();
    const uint32_t index = p->getIndexBuffer();
    // The draw leaves the index buffer bound, so the record still names it when the primitive goes
    // away.
    EXPECT_EQ(gr::gles2::GL_State::current.elementArrayBuffer, index);
    // Dropping the last reference deletes the buffers. GL itself resets a binding to 0 when the
    // bound buffer is deleted, and the record has to follow. Otherwise a later buffer given the
    // same name would look bound already and its bind could be skipped.
    p = nullptr;
    EXPECT_EQ(gr::gles2::GL_State::current.elementArrayBuffer, 0u);
    EXPECT_EQ(gr::gles2::GL_State::current.arrayBuffer, 0u);
}

TEST_F(GL_PrimitiveTest, SortingMaterialReordersBeforeTheDraw) {
    grtest::MemoryFiles files;
    // The effect comes from a file held in memory, and its sort line is what gives the material
    // its sort mode.
    files.files["shaders/s.fx"] = "sort = backtofront; technique Default { }";
    lang::Ptr<gr::gles2::GL_Shader> material =
        new gr::gles2::GL_Shader(context_.ptr(), "s", "shaders/s.fx", 0, files.reader());
    // Two triangles, the far one (z = 5) listed second; the camera sits at the origin.
    lang::Ptr<GL_Primitive> p =
        new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 6, 6, 0);
    // The triangles have no area, since only their depth matters here. The test looks at the index
    // order and the uploads, not at pixels.
    const float4 pos[6] = {float4(0, 0, 1, 1), float4(0, 0, 1, 1), float4(0, 0, 1, 1),
                           float4(0, 0, 5, 1), float4(0, 0, 5, 1), float4(0, 0, 5, 1)};
    const uint32_t idx[6] = {0, 1, 2, 3, 4, 5};
    p->setPositions(0, pos, 6);
    p->setIndices(0, idx, 6);
    p->setShader(material.ptr());
    EXPECT_EQ(p->getShader(), material.ptr());
    grtest::GlRecorder rec;
    p->draw();
    uint32_t out[6];
    p->getIndices(0, out, 6);
    // The far triangle, indices 3 to 5, now comes first and the near one, 0 to 2, second. Whole
    // triangles move, and the new order is kept in the primitive's own indices.
    EXPECT_EQ(out[0], 3u);
    EXPECT_EQ(out[3], 0u);
    // The sorted indices were re-sent before the draw.
    EXPECT_EQ(rec.matching("BufferData(" + std::to_string(GL_ELEMENT_ARRAY_BUFFER)).size(), 1u);

    // With sorting off the indices do not change, so a draw has nothing to send again.
    material->setSortMode(gr::Shader::SORT_NONE);
    rec.calls.clear();
    p->draw();
    EXPECT_TRUE(rec.matching("BufferData(").empty());
}

TEST_F(GL_PrimitiveTest, IndicesPastTheVerticesAreNotDrawnFromMemory) {
    struct Case {
        int usage;
        // The end is exclusive: 0 to 3 reads the indices 0, 1, 2, while 3 to 6 reads 2, 1, 4 and
        // meets the bad one.
        uint16_t firstIndex, indexEnd;
        bool drawn;
    } cases[] = {
        {GL_Primitive::USAGE_MEMORY, 0, 6, false},  // index 4 of a 4-vertex primitive
        {GL_Primitive::USAGE_MEMORY, 0, 3, true},   // the range stops before it
        {GL_Primitive::USAGE_MEMORY, 3, 6, false},
        {0, 0, 6, true},                            // buffer objects: GL bounds the fetch
    };
    for (const Case& c : cases) {
        lang::Ptr<GL_Primitive> p =
            new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(), 4, 6, c.usage);
        fillScreenQuad(*p, float4(255, 0, 0, 255), true);
        // The vertices are numbered 0 to 3, so the last index is one too high. It replaces the
        // good list written by fillScreenQuad.
        const uint32_t idx[6] = {0, 1, 2, 2, 1, 4};
        {
            // A lock of its own, closed before the draw, so that the buffer object case also gets
            // the changed indices.
            gr::ContextObject::ScopedLock lock(p.ptr(), gr::ContextObject::LOCK_WRITE);
            p->setIndices(0, idx, 6);
        }
        p->setFirstIndex(c.firstIndex);
        p->setIndexEnd(c.indexEnd);
        context_->getStatistics() = gr::Context::Statistics();
        grtest::GlRecorder rec;
        p->draw();
        // One bad index in the range drops the whole draw, including the good first triangle, and
        // the statistics do not count it.
        EXPECT_EQ(rec.matching("DrawElements(").size(), c.drawn ? 1u : 0u) << c.usage << " " << c.firstIndex;
        EXPECT_EQ(context_->getStatistics().primitivesDrawn, c.drawn ? 1u : 0u);
        // Nothing is left enabled either way.
        EXPECT_EQ(rec.matching("EnableVertexAttribArray(").size(), rec.matching("DisableVertexAttribArray(").size());
    }
}

TEST_F(GL_PrimitiveTest, TriangleListsAreCutAtTheClipVolumeWithoutChangingPixels) {
    // The built-in programs' placement: TOTALTM * position. With x and y halved,
    // positions reach the edge of the view at +-2.
    static const char* const PLACED_VS =
        "attribute vec3 DT_POSITION;\nattribute vec4 DT_DIFFUSE;\nuniform mat4 TOTALTM;\nvarying vec4 c;\n"
        "void main() { c = DT_DIFFUSE; gl_Position = TOTALTM * vec4(DT_POSITION, 1.0); }\n";
    lang::Ptr<gr::gles2::GL_Shader_Platform> placed = grtest::makeProgram(PLACED_VS, FS);
    // As in SetUp, the program is both bound in GL and made the platform's current one, here
    // before its matrix is set.
    grtest::useProgram(placed->getProgram());
    gr::gles2::GL_Shader_Platform::setCurrent(placed.ptr());
    math::float4x4 half(1.f);
    half.m[0][0] = half.m[1][1] = 0.5f;
    placed->setMatrix("TOTALTM", half);

    // 20 overlapping quads inside, 2 across the right edge, 20 inside again, each
    // in its own colour, so that any change of order or coverage shows.
    std::vector<float4> positions, colours;
    // The inside quads stay within -1.85 to 0.62 in x and -1.7 to 1.3 in y, well short of 2. Quads
    // 20 and 21 share the same corners and run from x 1.55 to 2.5, over the right edge.
    for (int q = 0; q < 42; ++q) {
        const bool across = q == 20 || q == 21;
        const float x = across ? 1.6f : -1.8f + 0.08f * static_cast<float>(q % 20);
        const float y = across ? -0.5f : -1.7f + 0.05f * static_cast<float>(q);
        const float4 c[4] = {float4(x, y, 0, 1), float4(x + 0.9f, y + 0.1f, 0, 1), float4(x - 0.05f, y + 0.8f, 0, 1),
                             float4(x + 0.85f, y + 0.95f, 0, 1)};
        // Six list vertices per quad, so 42 quads give 252 vertices. That is below the 1020 limit
        // for one call, so any cut seen below comes from the edge of the view.
        for (int i : {0, 1, 2, 2, 1, 3}) positions.push_back(c[i]);
        // The order of drawing decides which colour stays on top. Quad 21 covers quad 20 exactly,
        // so its colour is the one expected at the edge: 777 % 256 = 9, 1911 % 256 = 119 and 255 -
        // 105 = 150.
        const float4 colour(static_cast<float>(q * 37 % 256), static_cast<float>(q * 91 % 256),
                            static_cast<float>(255 - q * 5), 255);
        colours.insert(colours.end(), 6, colour);
    }
    lang::Ptr<GL_Primitive> p = new GL_Primitive(context_.ptr(), gr::Primitive::PRIM_TRI, positionColour(),
                                                 positions.size(), 0, GL_Primitive::USAGE_MEMORY);
    {
        gr::ContextObject::ScopedLock lock(p.ptr(), gr::ContextObject::LOCK_WRITE);
        p->setPositions(0, positions.data(), positions.size());
        p->setDiffuse(0, colours.data(), colours.size());
    }

    gr::gles2::gl.ClearColor(0, 0, 0, 1);
    gr::gles2::gl.Clear(GL_COLOR_BUFFER_BIT);
    {
        grtest::GlRecorder rec;
        p->draw();
        // The first 20 quads are 120 vertices, the two across the edge 12, and the last 20 start
        // at 132. Neighbouring triangles of the same kind stay together in one call, in their
        // original order.
        EXPECT_EQ(rec.matching("DrawArrays("),
                  (std::vector<std::string>{"DrawArrays(4, 0, 120)", "DrawArrays(4, 120, 12)",
                                            "DrawArrays(4, 132, 120)"}));
    }
    // Three GL calls, but still one draw as far as the statistics go.
    EXPECT_EQ(context_->getStatistics().primitivesDrawn, 1u);
    // Kept before the next clear wipes the picture, as the reference drawn below uses the same
    // framebuffer.
    const std::vector<uint8_t> cut = host_->readPixels(0, 0, 64, 64);

    // The same triangles one call each, in order.
    gr::gles2::gl.Clear(GL_COLOR_BUFFER_BIT);
    // The end is exclusive, so v to v + 3 is exactly one triangle. Drawing them singly in list
    // order gives the picture that the cut draw has to match over all 64 by 64 pixels.
    for (size_t v = 0; v < positions.size(); v += 3) {
        p->setFirstVertex(v);
        p->setVertexEnd(v + 3);
        p->draw();
    }
    EXPECT_EQ(host_->readPixels(0, 0, 64, 64), cut);
    // The quads across the edge were drawn up to it.
    EXPECT_EQ(pixel(63, 32), (std::vector<uint8_t>{static_cast<uint8_t>(21 * 37 % 256),
                                                   static_cast<uint8_t>(21 * 91 % 256),
                                                   static_cast<uint8_t>(255 - 21 * 5), 255}));
    // The local program is released when the test ends, so the current record goes back to the
    // fixture's program first.
    gr::gles2::GL_Shader_Platform::setCurrent(program_.ptr());
}
