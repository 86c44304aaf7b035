// Effect tokenizer, parser errors with line numbers, directives and scopes,
// includes, techniques and passes with their states, and materials.
#include <gr/GraphicsException.h>
#include <gr/gles2/Effect.h>
#include <gr/gles2/EffectSource.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Technique.h>
#include <gr/gles2/GL_Texture.h>

#include <functional>

#include "GlTestSupport.h"

using namespace gr::gles2;
using grtest::GlRecorder;

namespace {

// Feeds effect texts from an in-memory file table to the tokenizer, the include resolver and the
// effect loader, and checks the resulting materials or the exact error messages. The fixture
// stores a text as fx/e.fx and builds a GL_Shader from it, which parses the text, reads the shader
// files it names, and compiles and links them. Tests of tokens and includes need no GL and so do
// without the fixture. Where GL calls are watched, a GlRecorder has to exist before the calls of
// interest are made.
const char* const PLAIN_VS = "attribute vec3 DT_POSITION;\nvoid main() { gl_Position = vec4(DT_POSITION, 1.0); }\n";
const char* const PLAIN_FS = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

class EffectTest : public grtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Shader names in a pass are looked up in the effect's folder, so v.vsh in fx/e.fx is read
        // from fx/v.vsh.
        files.files["fx/v.vsh"] = PLAIN_VS;
        files.files["fx/f.fsh"] = PLAIN_FS;
    }
    lang::Ptr<GL_Shader> load(const std::string& text, GL_ContextBase* context = nullptr) {
        // Replaces the text of the previous call, so one test can load many effects in turn under
        // the same path.
        files.files["fx/e.fx"] = text;
        return new GL_Shader(context, "e", "fx/e.fx", 0, files.reader());
    }
    // The message inside "Error in effect: fx/e.fx\n\n", or "" when loading succeeds.
    std::string error(const std::string& text) {
        // Only GraphicsException is turned into text; an exception of another type leaves this
        // function and fails the test.
        try {
            load(text);
        } catch (const gr::GraphicsException& e) {
            const std::string prefix = "Error in effect: fx/e.fx\n\n";
            const std::string m = e.what();
            // A message without the wrapper is marked, so that it cannot pass for the inner
            // message a test expects.
            if (m.compare(0, prefix.size(), prefix) != 0) return "UNWRAPPED: " + m;
            return m.substr(prefix.size());
        }
        return "";
    }
    grtest::MemoryFiles files;
};

std::vector<std::string> tokens(const char* text, std::vector<uint32_t>* lines = nullptr) {
    std::vector<std::string> t;
    std::vector<uint32_t> l;
    tokenizeEffect(text, t, l);
    // The two lists run in parallel: entry i of l is the line of token i, so their lengths must
    // agree.
    EXPECT_EQ(t.size(), l.size());
    if (lines) *lines = l;
    return t;
}

// A std::string and not a literal, so that the tests can join it to literals with +.
const std::string PASS_OK = "VertexShader = v.vsh; PixelShader = f.fsh;";

}  // namespace

TEST(EffectTokenizer, WordsSingleBytesAndLines) {
    std::vector<uint32_t> lines;
    EXPECT_EQ(tokens("a=b;", &lines), (std::vector<std::string>{"a", "=", "b", ";"}));
    // Quotes are ordinary characters that stay in the word, while # is a token by itself and ends
    // the word before it without a blank.
    EXPECT_EQ(tokens("x\r\n\ty {\n}\"q\"#z", &lines),
              (std::vector<std::string>{"x", "y", "{", "}", "\"q\"", "#", "z"}));
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 2, 3, 3, 3, 3}));
    // Form feed, vertical tab and the bytes of a UTF-8 letter belong to the word; they do not
    // separate words.
    EXPECT_EQ(tokens("\f\v\xC3\xA9 x"), (std::vector<std::string>{"\f\v\xC3\xA9", "x"}));
    EXPECT_TRUE(tokens("").empty());
    EXPECT_TRUE(tokens(" \r\n\t ").empty());
    EXPECT_TRUE(tokens(nullptr).empty());
    const char withNul[] = "a b\0c d";
    // The text is read as a C string, so it ends at the NUL and the c and d behind it are not
    // seen.
    EXPECT_EQ(tokens(withNul), (std::vector<std::string>{"a", "b"}));
    // \r alone does not count as a line.
    tokens("a\r\rb\n\nc", &lines);
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 1, 3}));
}

TEST_F(EffectTest, ParserErrorTable) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Errors in the grammar carry the line of the construct's first token; an unknown key, value
    // or file, or a file that ends inside an open brace, carries none. #define takes one word: in
    // "#define A 1" the 1 starts a property, and priority then stands where '=' belongs. An #ifdef
    // of an undefined word skips up to its #endif, so without one the closing brace is skipped too
    // and the file ends too early. Keys in a pass are case-sensitive, and quotes remain part of a
    // file name.
    const std::vector<Case> cases = {
        {"#", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"\n# define", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
        {"#ifdef", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
        {"# include \"x\"", "Line 1: Unsupported pre-prosessor directive include"},
        {"#ifndef A", "Line 1: Unsupported pre-prosessor directive ifndef"},
        {"}", "Line 1: Unexpected '}' encountered"},
        {"technique T", "Line 1: Unexpected EOF while parsing 'technique'"},
        {"technique = {", "Line 1: Malformed or missing name '=' for 'technique'"},
        {"technique T pass", "Line 1: Expected '{' instead of: pass"},
        {"priority = 3", "Line 1: Unexpected EOF while parsing property"},
        {"= a b ;", "Line 1: Malformed name '=' for property!"},
        {"a b c d", "Line 1: Malformed property! Expecting '=' instead of b"},
        {"a = ; ;", "Line 1: Malformed value ';' for property!"},
        {"a = b c", "Line 1: Malformed property! Expecting ';' instead of c"},
        {"\r\n\r\nbad bad bad bad", "Line 3: Malformed property! Expecting '=' instead of bad"},
        {"#define A 1\npriority = 2;", "Line 1: Malformed property! Expecting '=' instead of priority"},
        {"technique T { pass", "Line 1: Unexpected EOF while parsing 'pass'"},
        {"technique T { pass { x", "Line 1: Malformed or missing name '{' for 'pass'"},
        {"technique T {\npass P x", "Line 2: Expected '{' instead of: x"},
        {"technique T { foo }", "Line 1: Unexpected token 'foo', expecting 'pass'"},
        {"technique T {\n pass P {\n }\n}", "Line 3: Pass missing vertex shader!"},
        {"technique T { pass P { PixelShader = f.fsh; } }", "Line 1: Pass missing vertex shader!"},
        {"technique T { pass P { VertexShader = v.vsh; } }", "Line 1: Pass missing pixel shader!"},
        {"technique T { pass P { EnableBlending = TRUE", "Line 1: Unexpected EOF while parsing pass property"},
        {"technique T { pass P { VertexShader = v.vsh }", "Line 1: Malformed property! Expecting ';' instead of }"},
        {"technique T { pass P {", "Unexpected EOF while parsing file"},
        {"technique T {\n#ifdef X\n pass P { " + PASS_OK + " }\n}", "Unexpected EOF while parsing file"},
        {"technique T { pass P { vertexshader = v.vsh; } }", "Unsupported key \"vertexshader\""},
        {"technique T { pass P { BlendFuncDst = SRC_ALPHA_SATURATE; } }",
         "Unsupported value \"SRC_ALPHA_SATURATE\""},
        {"sort = sideways;", "Unknown sort mode sideways"},
        {"Colour = red;", "Unknown property for shader: Colour"},
        {"technique T { pass P { VertexShader = \"v.vsh\"; } }", "Cannot open fx/\"v.vsh\""},
    };
    for (const Case& c : cases) EXPECT_EQ(error(c.text), c.message) << c.text;
}

TEST_F(EffectTest, EmptyFilesAndCompactText) {
    for (const char* text : {"", " \n\t\r\n "}) {
        lang::Ptr<GL_Shader> m = load(text);
        EXPECT_EQ(m->getTechniqueCount(), 0u);
        EXPECT_EQ(m->getName(), "e");
        EXPECT_EQ(m->getFileName(), "fx/e.fx");
        // begin() returns the number of passes to draw, so a material without techniques draws
        // nothing and does not throw.
        EXPECT_EQ(m->begin(), 0);
    }
    // No blanks are needed around = ; { and } because each is a token by itself.
    lang::Ptr<GL_Shader> m = load("priority=3;technique T{pass P{VertexShader=v.vsh;PixelShader=f.fsh;}}");
    EXPECT_EQ(m->getPriority(), 3);
    ASSERT_EQ(m->getTechniqueCount(), 1u);
    GL_Technique* t = m->getTechnique(0);
    EXPECT_EQ(t->getName(), "T");
    ASSERT_EQ(t->getPassCount(), 1u);
    EXPECT_EQ(t->getPass(0)->getName(), "P");
    EXPECT_NE(t->getPass(0)->getState().program, 0u);
    // The pass keeps the program's GL name in its state as well; if the two differed, applying the
    // state would bind another program than the one the pass owns.
    EXPECT_EQ(t->getPass(0)->getState().program, t->getPass(0)->getProgram()->getProgram());
    EXPECT_TRUE(m->isValid());
}

TEST_F(EffectTest, TechniquesPassesAndStates) {
    lang::Ptr<GL_Shader> m = load(
        "technique Empty { }\n"
        "technique Main {\n"
        "  pass A { " + PASS_OK + " EnableBlending = TRUE; BlendFuncSrc = SRC_ALPHA; BlendFuncDst = ONE_MINUS_SRC_ALPHA; }\n"
        "  pass B { " + PASS_OK + " CullFace = FRONT_AND_BACK; DepthFunc = LEQUAL; DepthFunc = GREATER; }\n"
        "}\n"
        "technique Main { pass C { " + PASS_OK + " } }\n");
    // A technique without passes still takes an index, so the two named Main are numbers 1 and 2.
    ASSERT_EQ(m->getTechniqueCount(), 3u);
    EXPECT_EQ(m->getTechnique(0)->getPassCount(), 0u);
    GL_Technique* main = m->getTechnique(1);
    ASSERT_EQ(main->getPassCount(), 2u);
    const GL_State& a = main->getPass(0)->getState();
    EXPECT_TRUE(a.blendEnabled);
    // 0x0302 is GL_SRC_ALPHA, and 0x0303 below is GL_ONE_MINUS_SRC_ALPHA.
    EXPECT_EQ(a.blendSrc, 0x0302u);
    EXPECT_EQ(a.blendDst, 0x0303u);
    const GL_State& b = main->getPass(1)->getState();
    EXPECT_EQ(b.cullFace, 0x0408u);
    // 0x0204 is GL_GREATER: when a key is given twice in a pass, the later value wins.
    EXPECT_EQ(b.depthFunc, 0x0204u);
    // Pass B starts from the default state; the blending set in A does not carry over.
    EXPECT_FALSE(b.blendEnabled);
    // Duplicate names are kept; lookup takes the first.
    m->setTechnique("Main");
    EXPECT_EQ(m->getCurrentTechnique(), 1);
    // Two passes confirm that the first Main was chosen, since the second has one.
    EXPECT_EQ(m->begin(), 2);
}

TEST_F(EffectTest, DirectivesAndScopes) {
    struct Case {
        const char* text;
        int priority;
    };
    const Case cases[] = {
        {"#define A\n#ifdef A priority = 1; #else priority = 2; #endif", 1},
        {"#pragma A\n#ifdef A priority = 1; #endif", 1},
        {"#ifdef Z priority = 1; #else priority = 2; #endif", 2},
        {"#define A #ifdef Z #ifdef A priority = 1; #else priority = 5; #endif #else priority = 2; #endif", 2},
        {"#version 100\n#ifdef 100 priority = 9; #endif", 0},
        {"#ifdef Z priority = 1;", 0},
        {"#define A #ifdef A priority = 4; #else #ifdef A priority = 5; #endif priority = 6; #endif", 4},
    };
    for (const Case& c : cases) {
        lang::Ptr<GL_Shader> m = load(c.text);
        EXPECT_EQ(m->getPriority(), c.priority) << c.text;
    }
    // A technique's scope closes at its brace: B is not defined afterwards.
    EXPECT_EQ(load("technique T { #define B } #ifdef B priority = 1; #endif")->getPriority(), 0);
    EXPECT_FALSE(load("priority = 1;")->hasParameter("TEX0_OFFSET"));
    // Defining this word also adds a parameter: the material gets TEX0_OFFSET with the value zero,
    // so the shader has an offset before anyone sets one.
    lang::Ptr<GL_Shader> moveUV = load("#define ENABLE_MOVEUV");
    EXPECT_TRUE(moveUV->hasParameter("TEX0_OFFSET"));
    EXPECT_EQ(moveUV->getVector("TEX0_OFFSET"), math::float4(0, 0, 0, 0));
}

TEST_F(EffectTest, DirectiveLinesReachOnlyLaterSourcesOfTheirScope) {
    // The hook below is stored as a plain function pointer, so its lambda cannot capture seen;
    // this static pointer lets it reach the list.
    static std::vector<std::string>* sources = nullptr;
    std::vector<std::string> seen;
    sources = &seen;
    GlRecorder rec;
    // Keeps a copy of the source and then passes the call on, so that compiling still works. It
    // reads s[0] and len[0], and so relies on the source arriving as one string with an explicit
    // length.
    rec.forwardTable().ShaderSource = [](GLuint shader, GLsizei n, const GLchar* const* s, const GLint* len) {
        sources->push_back(std::string(s[0], static_cast<size_t>(len[0])));
        grtest::GlRecorder::active()->saved().ShaderSource(shader, n, s, len);
    };
    lang::Ptr<GL_Shader> m = load(
        "#define A\n"
        "technique T {\n"
        "  #pragma P1\n"
        "  pass X { VertexShader = v.vsh; #define B PixelShader = f.fsh; }\n"
        "  pass Y { VertexShader = v.vsh; PixelShader = f.fsh; }\n"
        "}\n"
        "#define C\n"
        "technique U { pass Z { VertexShader = v.vsh; PixelShader = f.fsh; } }\n");
    // Three passes with two shaders each give six sources, in the order in which the text names
    // them.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "#define A\n#pragma P1\n" + std::string(PLAIN_VS));
    // A source is put together at the point where its property stands, so B, defined between the
    // two properties, reaches the pixel shader but not the vertex shader of X.
    EXPECT_EQ(seen[1], "#define A\n#pragma P1\n#define B\n" + std::string(PLAIN_FS));
    // B ended with the closing brace of pass X, while A and P1 belong to scopes that are still
    // open.
    EXPECT_EQ(seen[2], "#define A\n#pragma P1\n" + std::string(PLAIN_VS));
    // Index 4 is the vertex shader of Z: P1 went with technique T, and C was defined at file level
    // in the meantime.
    EXPECT_EQ(seen[4], "#define A\n#define C\n" + std::string(PLAIN_VS));
    // seen is destroyed at the end of the test, and the static pointer must not outlive it.
    sources = nullptr;
}

TEST_F(EffectTest, FailureClearsTechniquesButKeepsProperties) {
    lang::Ptr<GL_Shader> m = load("technique Default { pass P { " + PASS_OK + " } }");
    ASSERT_EQ(m->getTechniqueCount(), 1u);
    files.files["fx/bad.fx"] = "priority = 7;\n#define ENABLE_MOVEUV\ntechnique T { pass P { Bad = X; } }";
    try {
        // Loads into a material that already has a working technique, to show what a failed reload
        // leaves behind.
        loadEffect(nullptr, "bad", "fx/bad.fx", m.ptr(), files.reader());
        ADD_FAILURE();
    } catch (const gr::GraphicsException& e) {
        EXPECT_STREQ(e.what(), "Error in effect: fx/bad.fx\n\nUnsupported key \"Bad\"");
    }
    // The old technique is gone along with the unfinished new one, so begin() returns 0 and
    // nothing half built is drawn.
    EXPECT_EQ(m->getTechniqueCount(), 0u);
    EXPECT_FALSE(m->isValid());
    // Properties and directives take effect as they are parsed, so those in front of the bad key
    // remain.
    EXPECT_EQ(m->getPriority(), 7);
    EXPECT_TRUE(m->hasParameter("TEX0_OFFSET"));
    EXPECT_EQ(m->getName(), "e");  // not renamed after a failure
    EXPECT_EQ(m->begin(), 0);
    // A missing effect file is not wrapped.
    try {
        // A missing effect file surfaces as a plain IOException. That differs from a missing
        // shader file named inside an effect, whose message arrives wrapped in a
        // GraphicsException, so callers have two types to handle.
        loadEffect(nullptr, "x", "fx/none.fx", m.ptr(), files.reader());
        ADD_FAILURE();
    } catch (const gr::GraphicsException&) {
        ADD_FAILURE() << "wrapped";
    } catch (const io::IOException& e) {
        EXPECT_STREQ(e.what(), "Cannot open fx/none.fx");
    }
}

TEST_F(EffectTest, GlslErrorsAreWrapped) {
    files.files["fx/broken.vsh"] = "void main() { oops }";
    const std::string m = error("technique T { pass P { VertexShader = broken.vsh; PixelShader = f.fsh; } }");
    // rfind from position 0 is a test for a prefix; the rest of the message is the compiler's log,
    // which varies with the driver.
    EXPECT_EQ(m.rfind("Failed to compile vertex shader: fx/broken.vsh\n\n", 0), 0u) << m;
}

TEST(EffectSource, IncludeExpansion) {
    grtest::MemoryFiles files;
    files.files["fx/a.fx"] = "top\n#include \"inc/b.h\" trailing\nend";
    files.files["fx/inc/b.h"] = "B1 // #include \"inc/c.h\"\r\nB2";
    files.files["fx/inc/c.h"] = "C";
    // The directives become the first lines. An include replaces the rest of its line, so
    // "trailing" disappears, but the line end stays. Comments are not recognised: the include
    // behind // in b.h is expanded to C as well.
    EXPECT_EQ(loadEffectSource("fx/a.fx", {"#define X", "#pragma Y"}, files.reader()),
              "#define X\n#pragma Y\ntop\nB1 // C\r\nB2\nend");

    // Last line without a line end; CR LF ends at the CR and keeps both bytes.
    std::string t = "x #include \"c.h\"";
    files.files["c.h"] = "C";
    // Text in front of the directive is kept, and the directive may end with the text instead of a
    // line end.
    resolveIncludes(t, "m.fx", files.reader());
    EXPECT_EQ(t, "x C");
    t = "#include \"c.h\"\r\nz";
    resolveIncludes(t, "m.fx", files.reader());
    EXPECT_EQ(t, "C\r\nz");
    t = "no includes\n";
    resolveIncludes(t, "m.fx", files.reader());
    EXPECT_EQ(t, "no includes\n");
    // The search ends at the first NUL.
    t = std::string("a\0#include \"c.h\"", 17);
    // The length of 17 counts a, the NUL, the 14 bytes of the directive and the literal's own
    // terminator. An expansion to C would shorten the text, so an unchanged size shows that
    // nothing was replaced.
    resolveIncludes(t, "m.fx", files.reader());
    EXPECT_EQ(t.size(), 17u);
}

TEST(EffectSource, IncludeErrors) {
    grtest::MemoryFiles files;
    files.files["fx/c.h"] = "C";
    files.files["fx/self.h"] = "#include \"self.h\"";
    files.files["effects/a.fx"] = "";
    struct Case {
        std::string text;
        std::string path;
        std::string message;
    };
    // The name must be quoted and the closing quote must stand on the same line. A file included a
    // second time is reported as cyclic even when the two includes merely follow each other, as
    // with c.h. The main file counts as included from the start under its name without the folder,
    // so a.fx cannot include itself.
    const std::vector<Case> cases = {
        {"#include c.h", "fx/m.fx", "File fx/m.fx: Malformed #include!"},
        {"#include \"c.h\nx\"", "fx/m.fx", "File fx/m.fx: Malformed #include!"},
        {"#include \"c.h\"\n#include \"c.h\"", "fx/m.fx",
         "File fx/m.fx contains cyclic dependencies (c.h) which are not supported!"},
        {"#include \"self.h\"", "fx/m.fx", "File fx/m.fx contains cyclic dependencies (self.h) which are not supported!"},
        {"#include \"a.fx\"", "effects/a.fx",
         "File effects/a.fx contains cyclic dependencies (a.fx) which are not supported!"},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        try {
            resolveIncludes(t, c.path, files.reader());
            ADD_FAILURE() << c.text;
        } catch (const gr::GraphicsException& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Its own path with folders is a different name; the file is then not found.
    std::string t = "#include \"effects/a.fx\"";
    // Names are compared as written: effects/a.fx is not a.fx, so the cycle check lets it through,
    // and the folder is then put in front of it a second time.
    EXPECT_THROW(resolveIncludes(t, "effects/a.fx", files.reader()), io::IOException);
    EXPECT_EQ(files.reads.back(), "effects/effects/a.fx");
}

TEST(EffectSource, NestedIncludesResolveAgainstTheOutermostFolder) {
    grtest::MemoryFiles files;
    files.files["fx/sub/b.h"] = "#include \"sub/c.h\"";
    files.files["fx/sub/c.h"] = "C";
    std::string t = "#include \"sub/b.h\"";
    // The include inside sub/b.h is resolved from fx, the folder of m.fx, which gives fx/sub/c.h;
    // resolved from its own folder it would be fx/sub/sub/c.h. Shared headers must therefore write
    // their paths as seen from the effect.
    resolveIncludes(t, "fx/m.fx", files.reader());
    EXPECT_EQ(t, "C");
    EXPECT_EQ(files.reads, (std::vector<std::string>{"fx/sub/b.h", "fx/sub/c.h"}));
}

TEST_F(EffectTest, MaterialParametersAndTechniques) {
    lang::Ptr<GL_Shader> m = load("technique Other { pass P { " + PASS_OK + " } }\n"
                                  "technique Default { pass P { " + PASS_OK + " } pass Q { " + PASS_OK + " } }");
    m->setFloat("ALPHA_FACTOR", 0.25f);
    m->setFloat("ALPHA_FACTOR", 0.75f);
    EXPECT_EQ(m->getFloat("ALPHA_FACTOR"), 0.75f);
    // Reading a parameter that was never set does not fail: it gives 0, a null texture or a matrix
    // of zeros, which is not the identity.
    EXPECT_EQ(m->getFloat("NEVER_SET"), 0.f);
    EXPECT_EQ(m->getTexture("NEVER_SET"), nullptr);
    EXPECT_EQ(m->getMatrix("NEVER_SET").m[0][0], 0.f);
    // The enum value and the string name lead to the same parameter, so a value set through one
    // can be read through the other.
    m->setFloat(gr::Shader::PARAM_TIME, 3.f);
    EXPECT_EQ(m->getFloat("TIME"), 3.f);

    // After loading, the first technique of the file is current, even though one named Default
    // follows it.
    EXPECT_EQ(m->getCurrentTechnique(), 0);
    // An empty name asks for Default, which is number 1 here and has two passes.
    m->setTechnique("");
    EXPECT_EQ(m->getCurrentTechnique(), 1);
    EXPECT_TRUE(m->isValid());
    EXPECT_EQ(m->begin(), 2);
    m->setTechnique("Missing");
    EXPECT_FALSE(m->isValid());
    // An unknown name does not keep the previous choice: the index becomes -1 and begin() returns
    // 0 until a valid technique is set.
    EXPECT_EQ(m->getCurrentTechnique(), -1);
    EXPECT_EQ(m->begin(), 0);
    m->setTechnique("Other");
    EXPECT_TRUE(m->isValid());
    EXPECT_TRUE(m->hasTechnique("Default"));
    // Unlike setTechnique, the query does not read an empty or null name as Default, and it
    // compares case-sensitively.
    EXPECT_FALSE(m->hasTechnique(""));
    EXPECT_FALSE(m->hasTechnique(nullptr));
    EXPECT_FALSE(m->hasTechnique("default"));

    lang::Ptr<GL_Shader> noDefault = load("technique A { }");
    // Null also asks for Default; the effect has none, and technique A is not taken in its place.
    noDefault->setTechnique(nullptr);
    EXPECT_FALSE(noDefault->isValid());
    EXPECT_EQ(noDefault->begin(), 0);
}

TEST_F(EffectTest, PropertiesPriorityAndSort) {
    // The priority is reduced to one byte: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(load("Priority = 300;")->getPriority(), 44);
    EXPECT_EQ(load("PRIORITY = -1;")->getPriority(), 255);
    // Numbers are read up to the first character that does not fit, so 12px gives 12 and a word
    // without digits gives 0, with no error.
    EXPECT_EQ(load("priority = abc;")->getPriority(), 0);
    EXPECT_EQ(load("priority = 12px;")->getPriority(), 12);
    EXPECT_EQ(load("sort = BackToFront;")->getSortMode(), gr::Shader::SORT_BACKTOFRONT);
    EXPECT_EQ(load("SORT = outsidein;")->getSortMode(), gr::Shader::SORT_OUTSIDEIN);
    EXPECT_EQ(load("sort = InsideOut;")->getSortMode(), gr::Shader::SORT_INSIDEOUT);
    EXPECT_EQ(load("sort = fronttoback; sort = none;")->getSortMode(), gr::Shader::SORT_NONE);
}

TEST_F(EffectTest, SortingDataReachesTheContextOnlyWhenSorting) {
    lang::Ptr<grtest::TestContext> context = new grtest::TestContext;
    lang::Ptr<GL_Shader> m = load("technique Default { pass P { " + PASS_OK + " } }", context.ptr());
    math::float4x4 world(2.f);
    m->setMatrix(gr::Shader::PARAM_WORLDTM, world);
    // Without a sort mode the matrix is stored in the material alone, and the context still holds
    // its initial 1.
    EXPECT_EQ(context->sortWorldMatrix.m[0][0], 1.f);
    EXPECT_EQ(m->getMatrix("WORLDTM").m[0][0], 2.f);
    m->setSortMode(gr::Shader::SORT_BACKTOFRONT);
    // The same matrix is set again because the first call came before the sort mode and did not
    // reach the context.
    m->setMatrix(gr::Shader::PARAM_WORLDTM, world);
    m->setVector(gr::Shader::PARAM_CAMERAP, math::float4(1, 2, 3, 1));
    const math::float4x4 bones[2] = {math::float4x4(3.f), math::float4x4(4.f)};
    const math::float4x4* pointers[2] = {&bones[0], &bones[1]};
    m->setMatrixArray(gr::Shader::PARAM_BONEWORLDTM, pointers, 2);
    EXPECT_EQ(context->sortWorldMatrix.m[0][0], 2.f);
    EXPECT_EQ(context->sortCameraPosition, math::float4(1, 2, 3, 1));
    ASSERT_EQ(context->sortBoneMatrices.size(), 2u);
    EXPECT_EQ(context->sortBoneMatrices[1].m[0][0], 4.f);
    m->setSortMode(gr::Shader::SORT_INSIDEOUT);
    m->setMatrixArray(gr::Shader::PARAM_BONEWORLDTM, pointers, 1);
    // In the inside-out mode bone matrices are not handed over, so the context keeps the two from
    // before although one was passed.
    EXPECT_EQ(context->sortBoneMatrices.size(), 2u);
    // begin flushes the batcher.
    const int before = context->flushes;
    EXPECT_EQ(m->begin(), 1);
    EXPECT_EQ(context->flushes, before + 1);
}

TEST_F(EffectTest, BeginPassHandsParametersToTheProgram) {
    files.files["fx/t.fsh"] =
        "precision mediump float;\nuniform sampler2D BASEMAP;\nuniform sampler2D BASEMAP1;\n"
        "uniform float ALPHA_FACTOR;\n"
        "void main() { gl_FragColor = (texture2D(BASEMAP, vec2(0.5)) + texture2D(BASEMAP1, vec2(0.5))) * ALPHA_FACTOR; }\n";
    lang::Ptr<GL_Shader> m = load("technique Default { pass P { VertexShader = v.vsh; PixelShader = t.fsh; } }");
    lang::Ptr<GL_Texture> t0 = new GL_Texture(nullptr, 2, 2, 0, img::SurfaceFormat::A8B8G8R8, 0);
    lang::Ptr<GL_Texture> t1 = new GL_Texture(nullptr, 2, 2, 0, img::SurfaceFormat::A8B8G8R8, 0);
    m->setTexture("BASEMAP", t0.ptr());
    m->setTexture("BASEMAP1", t1.ptr());
    m->setFloat("ALPHA_FACTOR", 0.5f);
    // The program has no uniform of this name; the parameter must be passed over, which the single
    // Uniform1f call counted below confirms.
    m->setFloat("UNUSED", 1.f);
    // Created after loading and setup, so the counts below cover begin() and beginPass() alone.
    GlRecorder rec;
    ASSERT_EQ(m->begin(), 1);
    m->beginPass(0);
    GL_Pass* pass = m->getCurrentPass();
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(GL_Shader_Platform::getCurrent(), pass->getProgram());
    EXPECT_EQ(GL_State::current.program, pass->getState().program);
    // BASEMAP and BASEMAP1 must end up on units 0 and 1, each with its own texture.
    EXPECT_EQ(GL_State::current.textures[0], t0->getTextureName());
    EXPECT_EQ(GL_State::current.textures[1], t1->getTextureName());
    EXPECT_EQ(rec.matching("Uniform1f").size(), 1u);
    // The sampler BASEMAP already reads unit 0, so only BASEMAP1 needs a call to move it to unit
    // 1.
    EXPECT_EQ(rec.matching("Uniform1i").size(), 1u);  // unit 0 is the cache's start
    m->endPass();
    EXPECT_EQ(m->getCurrentPass(), nullptr);
    EXPECT_EQ(GL_Shader_Platform::getCurrent(), nullptr);
    // An index past the last pass is ignored and leaves no current pass, so code that uses
    // getCurrentPass() has to expect null.
    m->beginPass(5);  // no such pass
    EXPECT_EQ(m->getCurrentPass(), nullptr);
    m->end();
}

TEST_F(EffectTest, CloneSharesProgramsAndCopiesParameters) {
    lang::Ptr<GL_Shader> m = load("sort = backtofront; priority = 9;\n"
                                  "technique Default { pass P { " + PASS_OK + " EnableBlending = TRUE; } }");
    m->setFloat("ALPHA_FACTOR", 0.5f);
    // clone() returns the base type; the cast is valid because the object cloned is a GL_Shader.
    lang::Ptr<GL_Shader> c = static_cast<GL_Shader*>(m->clone());
    EXPECT_NE(c.ptr(), m.ptr());
    EXPECT_EQ(c->getName(), "e");
    EXPECT_EQ(c->getFileName(), "fx/e.fx");
    EXPECT_EQ(c->getPriority(), 9);
    EXPECT_EQ(c->getSortMode(), gr::Shader::SORT_BACKTOFRONT);
    EXPECT_EQ(c->getFloat("ALPHA_FACTOR"), 0.5f);
    EXPECT_TRUE(c->isValid());
    ASSERT_EQ(c->getTechniqueCount(), 1u);
    EXPECT_NE(c->getTechnique(0), m->getTechnique(0));
    EXPECT_NE(c->getTechnique(0)->getPass(0), m->getTechnique(0)->getPass(0));
    // Techniques and passes are copied so that each material has its own, but the linked program
    // is shared, which spares a second compile.
    EXPECT_EQ(c->getTechnique(0)->getPass(0)->getProgram(), m->getTechnique(0)->getPass(0)->getProgram());
    EXPECT_TRUE(c->getTechnique(0)->getPass(0)->getState().blendEnabled);
    c->setFloat("ALPHA_FACTOR", 1.f);
    // Parameters are copied by value: changing the clone must not alter the original.
    EXPECT_EQ(m->getFloat("ALPHA_FACTOR"), 0.5f);
    // Releases the clone first; the shared program must survive as long as the original's pass
    // holds it.
    c = nullptr;
    EXPECT_NE(m->getTechnique(0)->getPass(0)->getProgram()->getProgram(), 0u);
    EXPECT_EQ(m->begin(), 1);
}
