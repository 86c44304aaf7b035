// Effect files: error lines name the first token of the construct even when the
// offending token sits lines later; every sort word; braces in an effect path are
// not read as placeholders by the wrapper; directives where no construct allows them.
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <gr/gles2/Effect.h>
#include <gr/gles2/GL_Shader.h>

#include <string>
#include <vector>

#include "GlTestSupport.h"

using namespace gr::gles2;

namespace {

const std::string PASS_OK = "VertexShader = v.vsh; PixelShader = f.fsh;";

class EffectReview : public grtest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        files.files["fx/v.vsh"] = "attribute vec4 DT_POSITION;\nvoid main() { gl_Position = DT_POSITION; }\n";
        files.files["fx/f.fsh"] = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    }
    lang::Ptr<GL_Shader> load(const std::string& text, const std::string& path = "fx/e.fx") {
        files.files[path] = text;
        return new GL_Shader(nullptr, "e", path, 0, files.reader());
    }
    std::string error(const std::string& text, const std::string& path = "fx/e.fx") {
        try {
            load(text, path);
        } catch (const gr::GraphicsException& e) {
            return e.what();
        }
        return "";
    }
    grtest::MemoryFiles files;
};

}  // namespace

TEST_F(EffectReview, LineIsThatOfTheConstructsFirstToken) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a\n=\nb\nc", "Line 1: Malformed property! Expecting ';' instead of c"},
        {"\n\na\n\nb", "Line 3: Unexpected EOF while parsing property"},
        {"\n#\n\nfoo", "Line 2: Unsupported pre-prosessor directive foo"},
        {"priority = 1;\n#\ndefine", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
        {"technique\n\nT\nx", "Line 1: Expected '{' instead of: x"},
        {"technique\n=\n{", "Line 1: Malformed or missing name '=' for 'technique'"},
        {"technique T {\n\npass\nP\n;", "Line 3: Expected '{' instead of: ;"},
        {"technique T {\n\npass\nP", "Line 3: Unexpected EOF while parsing 'pass'"},
        {"technique T {\nbad\n}", "Line 2: Unexpected token 'bad', expecting 'pass'"},
        {"technique T { pass P {\n" + PASS_OK + "\nCullFace\n=\n;\n;", "Line 3: Malformed value ';' for property!"},
        {"technique T { pass P {\nCullFace\n=\nBACK", "Line 2: Unexpected EOF while parsing pass property"},
        {"technique T { pass P {\n" + PASS_OK + "\n\n}\n\n}\n}", "Line 7: Unexpected '}' encountered"},
        {"technique T { pass P {\nPixelShader = f.fsh;\n\n}", "Line 4: Pass missing vertex shader!"},
        // A directive is recognised before the construct's state is looked at, but
        // not inside a header or a property.
        {"technique # {", "Line 1: Malformed or missing name '#' for 'technique'"},
        {"a = # ;", "Line 1: Malformed value '#' for property!"},
        {"technique T { pass P { " + PASS_OK + " #define A", "Unexpected EOF while parsing file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(c.text), "Error in effect: fx/e.fx\n\n" + c.message) << c.text;
}

TEST_F(EffectReview, EverySortWordInAnyCase) {
    const std::pair<const char*, gr::Shader::SortMode> cases[] = {
        {"none", gr::Shader::SORT_NONE},           {"BACKTOFRONT", gr::Shader::SORT_BACKTOFRONT},
        {"FrontToBack", gr::Shader::SORT_FRONTTOBACK}, {"insideout", gr::Shader::SORT_INSIDEOUT},
        {"OutsideIn", gr::Shader::SORT_OUTSIDEIN},
    };
    for (const auto& c : cases) {
        // Start from a different mode so that a word that sets nothing is noticed.
        const std::string other = c.second == gr::Shader::SORT_INSIDEOUT ? "outsidein" : "insideout";
        EXPECT_EQ(load("sort = " + other + "; sort = " + c.first + ";")->getSortMode(), c.second) << c.first;
    }
    EXPECT_EQ(error("sort = front_to_back;"), "Error in effect: fx/e.fx\n\nUnknown sort mode front_to_back");
}

TEST_F(EffectReview, BracesInThePathStayText) {
    EXPECT_EQ(error("}", "fx/{0}{1}.fx"), "Error in effect: fx/{0}{1}.fx\n\nLine 1: Unexpected '}' encountered");
}
