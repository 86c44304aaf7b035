// Effect tokenizer, parser and loader.
#include <gr/gles2/Effect.h>

#include <cstring>

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Technique.h>
#include <io/PathName.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

namespace {

// Turns effect text into techniques and passes on a material. tokenizeEffect splits the text into
// words and one-byte tokens with a parallel list of line numbers, and Parser walks them with a
// single index, taking directives first and giving other tokens to the handler of the current
// level. Collected directive lines sit in a stack of scopes, one for each open level, and go in
// front of the shader sources. A pass is compiled while it is read and linked at its closing
// brace.
inline bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// These bytes also end the word before them, so "a=b;" gives the tokens a, =, b and ; without any
// white space.
inline bool isSingle(char c) { return c == '#' || c == ';' || c == '=' || c == '{' || c == '}'; }
// Names and values: any token that is not one of the one-byte tokens.
inline bool isName(const std::string& t) { return !t.empty() && !isSingle(t[0]); }

[[noreturn]] void fail(const char* text, uint32_t line) {
    throw GraphicsException(lang::Format(text, line));
}
[[noreturn]] void fail(const char* text, uint32_t line, const std::string& a) {
    throw GraphicsException(lang::Format(text, line, a));
}
[[noreturn]] void fail(const char* text, uint32_t line, const std::string& a, const std::string& b) {
    throw GraphicsException(lang::Format(text, line, a, b));
}

const char* const EOF_DIRECTIVE = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";

// Keeps references to the file name, tokens, lines and reader, so these must outlive it;
// parseEffect uses it as a temporary for a single run.
class Parser {
public:
    // scopes_ starts with one entry for the file level, so scopes_.back() is valid before any
    // technique opens. Its size is 1 at file level, 2 in a technique and 3 in a pass.
    Parser(const std::string& fileName, const std::vector<std::string>& tokens,
           const std::vector<uint32_t>& lines, GL_Shader* material, const EffectFileReader& reader)
        : fileName_(fileName), t_(tokens), lines_(lines), n_(tokens.size()), material_(material),
          reader_(reader), scopes_(1) {}

    // Directives are taken before the state is looked at, so they work at all three levels, but
    // only between statements: a "#" inside a property or header fails its check. Every handler
    // moves i_ forward or throws, which is what ends the loop.
    void run() {
        while (i_ < n_) {
            if (t_[i_] == "#") {
                directive();
                continue;
            }
            switch (state_) {
                case FILE_LEVEL: fileLevel(); break;
                case IN_TECHNIQUE: inTechnique(); break;
                case IN_PASS: inPass(); break;
            }
        }
        if (state_ != FILE_LEVEL) throw GraphicsException("Unexpected EOF while parsing file");
    }

private:
    enum State { FILE_LEVEL, IN_TECHNIQUE, IN_PASS };

    // Gives 0 when the line list is shorter than the token list, since parseEffect takes the two
    // separately.
    uint32_t line(size_t i) const { return i < lines_.size() ? lines_[i] : 0; }

    bool isCollected(const std::string& name) const {
        for (const std::vector<std::string>& scope : scopes_)
            for (const std::string& l : scope)
                if (l.size() >= 8 && l.compare(8, std::string::npos, name) == 0) return true;
        return false;
    }

    // Outer scopes come first, so file-level lines precede those of the technique and then those
    // of the pass.
    std::vector<std::string> collectedLines() const {
        std::vector<std::string> all;
        for (const std::vector<std::string>& scope : scopes_) all.insert(all.end(), scope.begin(), scope.end());
        return all;
    }

    // Index past the token that ends a false block (or n at the end).
    size_t skip(size_t j, bool elseRule) const {
        // depth counts nested ifdefs. Skipping "x #ifdef B y #endif #else z", the inner endif only
        // brings depth from 1 back to 0, and the else then returns the index of z.
        int depth = 0;
        for (; j < n_; ++j) {
            const std::string& tok = t_[j];
            if (depth == 0 && (tok == "endif" || (!elseRule && tok == "else"))) return j + 1;
            if (tok == "ifdef")
                ++depth;
            else if (tok == "endif")
                --depth;
        }
        // An unclosed block swallows the remaining tokens; run() then throws only if a technique
        // or pass is still open.
        return n_;
    }

    void directive() {
        const uint32_t l = line(i_);
        if (i_ + 1 == n_) fail(EOF_DIRECTIVE, l);
        const std::string& d = t_[i_ + 1];
        if (d == "define" || d == "pragma" || d == "version") {
            if (i_ + 2 == n_) fail(EOF_DIRECTIVE, l);
            const std::string& name = t_[i_ + 2];
            // One name is taken, so a further word on the same line would be parsed as the next
            // statement. The line joins the innermost scope and is dropped when that level closes.
            scopes_.back().push_back("#" + d + " " + name);
            if (name == "ENABLE_MOVEUV") material_->setVector("TEX0_OFFSET", math::float4(0, 0, 0, 0));
            i_ += 3;
        } else if (d == "ifdef") {
            if (i_ + 2 == n_) fail(EOF_DIRECTIVE, l);
            // A true condition steps over just these three tokens; the block is parsed normally
            // and its else or endif is met here later.
            i_ = isCollected(t_[i_ + 2]) ? i_ + 3 : skip(i_ + 3, false);
        } else if (d == "else") {
            // skip() already steps past the else of a false ifdef, so an else met here follows a
            // block that was parsed, and its own block is dropped up to the endif.
            i_ = skip(i_ + 2, true);
        } else if (d == "endif") {
            i_ += 2;
        } else {
            fail("Line {0}: Unsupported pre-prosessor directive {1}", l, d);
        }
    }

    // Checks name "=" value ";" at i_.
    void checkProperty() const {
        // Reads four tokens without a bounds check; callers must first make sure that i_ + 3 is
        // below n_.
        const uint32_t l = line(i_);
        if (!isName(t_[i_])) fail("Line {0}: Malformed name '{1}' for property!", l, t_[i_]);
        if (t_[i_ + 1] != "=") fail("Line {0}: Malformed property! Expecting '=' instead of {1}", l, t_[i_ + 1]);
        if (!isName(t_[i_ + 2])) fail("Line {0}: Malformed value '{1}' for property!", l, t_[i_ + 2]);
        if (t_[i_ + 3] != ";") fail("Line {0}: Malformed property! Expecting ';' instead of {1}", l, t_[i_ + 3]);
    }

    // Checks keyword name "{" at i_ (kind is "technique" or "pass").
    void checkHeader(const char* eofText, const char* nameText) const {
        const uint32_t l = line(i_);
        if (i_ + 2 >= n_) fail(eofText, l);
        if (!isName(t_[i_ + 1])) fail(nameText, l, t_[i_ + 1]);
        // The brace is passed as an argument because braces in the format text mark placeholders.
        if (t_[i_ + 2] != "{") fail("Line {0}: Expected '{1}' instead of: {2}", l, "{", t_[i_ + 2]);
    }

    void fileLevel() {
        const std::string& tok = t_[i_];
        if (tok == "}") fail("Line {0}: Unexpected '{1}' encountered", line(i_), "}");
        if (tok == "technique") {
            checkHeader("Line {0}: Unexpected EOF while parsing 'technique'",
                        "Line {0}: Malformed or missing name '{1}' for 'technique'");
            technique_ = new GL_Technique(t_[i_ + 1]);
            // The technique joins the material before its passes are parsed, so a later error
            // leaves it there unfinished until loadEffect clears the techniques.
            material_->addTechnique(technique_);
            scopes_.emplace_back();
            state_ = IN_TECHNIQUE;
            i_ += 3;
            return;
        }
        if (i_ + 3 >= n_) fail("Line {0}: Unexpected EOF while parsing property", line(i_));
        checkProperty();
        material_->setProperty(t_[i_], t_[i_ + 2]);
        i_ += 4;
    }

    void inTechnique() {
        const std::string& tok = t_[i_];
        if (tok == "}") {
            scopes_.pop_back();
            technique_ = nullptr;
            state_ = FILE_LEVEL;
            i_ += 1;
            return;
        }
        if (tok != "pass") fail("Line {0}: Unexpected token '{1}', expecting 'pass'", line(i_), tok);
        checkHeader("Line {0}: Unexpected EOF while parsing 'pass'",
                    "Line {0}: Malformed or missing name '{1}' for 'pass'");
        pass_ = new GL_Pass(t_[i_ + 1]);
        technique_->getPasses().push_back(pass_);
        scopes_.emplace_back();
        state_ = IN_PASS;
        i_ += 3;
    }

    void inPass() {
        const uint32_t l = line(i_);
        GL_Shader_Platform* program = pass_->getProgram();
        if (t_[i_] == "}") {
            // A handle of 0 means that the shader was not given; both are needed before linking.
            if (!vertexShader_) fail("Line {0}: Pass missing vertex shader!", l);
            if (!fragmentShader_) fail("Line {0}: Pass missing pixel shader!", l);
            // Linking waits for the closing brace because the two shaders may come in either
            // order.
            program->link(vertexShader_, fragmentShader_);
            pass_->getState().program = program->getProgram();
            scopes_.pop_back();
            // Without this reset the next pass could meet the check above with the shaders of this
            // one.
            vertexShader_ = fragmentShader_ = 0;
            pass_ = nullptr;
            state_ = IN_TECHNIQUE;
            i_ += 1;
            return;
        }
        if (i_ + 3 >= n_) fail("Line {0}: Unexpected EOF while parsing pass property", l);
        checkProperty();
        const std::string& key = t_[i_];
        const std::string& value = t_[i_ + 2];
        if (key == "VertexShader" || key == "PixelShader") {
            const std::string path =
                io::PathName(io::PathName(fileName_).getParent(), io::PathName(value)).path;
            // Only lines collected so far are passed: a define between VertexShader and
            // PixelShader reaches the pixel shader alone.
            const std::string source = loadEffectSource(path, collectedLines(), reader_);
            if (key == "VertexShader") {
                vertexShader_ = program->compileVertexShader(source, path);
                program->setVertexShader(vertexShader_);
            } else {
                fragmentShader_ = program->compileFragmentShader(source, path);
                program->setFragmentShader(fragmentShader_);
            }
        } else {
            // Any other key is handed to the pass as a render state.
            pass_->setRenderState(key, value);
        }
        i_ += 4;
    }

    const std::string& fileName_;
    const std::vector<std::string>& t_;
    const std::vector<uint32_t>& lines_;
    const size_t n_;
    GL_Shader* material_;
    const EffectFileReader& reader_;
    size_t i_ = 0;
    State state_ = FILE_LEVEL;
    lang::Ptr<GL_Technique> technique_;
    lang::Ptr<GL_Pass> pass_;
    uint32_t vertexShader_ = 0;
    uint32_t fragmentShader_ = 0;
    std::vector<std::vector<std::string>> scopes_;
};

}  // namespace

void tokenizeEffect(const char* text, std::vector<std::string>& tokens, std::vector<uint32_t>& lines) {
    if (!text) return;
    uint32_t line = 1;
    const char* p = text;
    for (;;) {
        const char* start = p;
        while (*p && !isSeparator(*p) && !isSingle(*p)) ++p;
        if (p != start) {
            tokens.emplace_back(start, p);
            lines.push_back(line);
        }
        const char b = *p;
        if (b == '\0') return;
        if (isSingle(b)) {
            tokens.emplace_back(1, b);
            lines.push_back(line);
        } else if (b == '\n') {
            // Only "\n" counts, so "\r\n" is one line break.
            ++line;
        }
        ++p;
    }
}

void parseEffect(const std::string& fileName, const std::vector<std::string>& tokens,
                 const std::vector<uint32_t>& lines, GL_Shader* material, const EffectFileReader& reader) {
    Parser(fileName, tokens, lines, material, reader).run();
}

void loadEffect(Context*, const std::string& name, const std::string& fileName, GL_Shader* material,
                const EffectFileReader& reader) {
    // Includes are expanded before tokenizing, so line numbers in messages count lines of the
    // expanded text.
    const std::string text = loadEffectSource(fileName, {}, reader);
    std::vector<std::string> tokens;
    std::vector<uint32_t> lines;
    tokenizeEffect(text.c_str(), tokens, lines);
    try {
        parseEffect(fileName, tokens, lines, material, reader);
    } catch (const lang::Exception& e) {
        material->clearTechniques();
        // what() is the message as rendered once; rendering its format again would
        // reinterpret braces of messages kept as plain text.
        throw GraphicsException(lang::Format("Error in effect: {0}\n\n{1}", fileName, e.what()));
    }
    material->setName(name);
    material->setFileName(fileName);
}

}  // namespace gles2
}  // namespace gr
