// The current-state record, the effect-file render-state table and apply.
#include <gr/gles2/GL_State.h>

#include <algorithm>

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Functions.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

// Mirrors the GL state in one shared record, current, so that a call is made only when a value
// really changes. Other GL_State objects describe a wanted state: setRenderState fills one from
// text, and apply compares it with current and sends the differences. The static setters change
// current and GL together. All of this relies on no other code changing the same GL state
// directly, since a record that disagrees with GL would suppress calls that are needed.
GL_State GL_State::current;

namespace {

// Each word list is paired by index with the value list after it, so entries must be added or
// moved in both. The extra last word ends the search in parseEnum and has no value of its own.
const char* const CULL_WORDS[] = {"FRONT", "BACK", "FRONT_AND_BACK", ""};
const uint32_t CULL_VALUES[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

const char* const FUNC_WORDS[] = {"NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL",
                                  "GREATER", "GEQUAL", "NOTEQUAL", ""};
const uint32_t FUNC_VALUES[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL,
                                GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};

const char* const EQUATION_WORDS[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", ""};
const uint32_t EQUATION_VALUES[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

// The source and destination lists differ: SRC_COLOR is rejected as a source factor, while
// DST_COLOR and SRC_ALPHA_SATURATE are rejected as destination factors.
const char* const SRC_WORDS[] = {"ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR",
                                 "SRC_ALPHA_SATURATE", "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA",
                                 "DST_ALPHA", "ONE_MINUS_DST_ALPHA", ""};
const uint32_t SRC_VALUES[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

const char* const DST_WORDS[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
                                 "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA",
                                 "ONE_MINUS_DST_ALPHA", ""};
const uint32_t DST_VALUES[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA};

}  // namespace

void GL_State::setCapability(uint32_t cap, bool wanted) {
    // A reference into the record, so the assignment below updates current itself before GL is
    // called.
    bool& enabled = current.capabilities[cap];
    if (wanted == enabled) return;
    enabled = wanted;
    if (wanted)
        gl.Enable(cap);
    else
        gl.Disable(cap);
}

void GL_State::bindTexture(int unit, uint32_t name) {
    GL_State& c = current;
    // unit counts from 0 and also indexes the textures array without a check here, so callers must
    // keep it below TEXTURE_UNITS, as setSampler does.
    const uint32_t active = GL_TEXTURE0 + static_cast<uint32_t>(unit);
    if (c.activeTexture != active) {
        c.activeTexture = active;
        gl.ActiveTexture(active);
    }
    // GL binds to the active unit, so the switch above has to come first. It happens even if the
    // texture turns out to be bound already, which leaves this unit active on return.
    if (c.textures[unit] != name) {
        c.textures[unit] = name;
        gl.BindTexture(GL_TEXTURE_2D, name);
    }
}

void GL_State::setDepthMask(bool enabled) {
    // Shares its record field with apply, so a later apply sees the mask set here and restores its
    // own value if that differs.
    if (current.depthWriteEnabled == enabled) return;
    current.depthWriteEnabled = enabled;
    gl.DepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void GL_State::setClearColor(const float rgba[4]) {
    float* cc = current.clearColor;
    // Compares all four components, so a change in alpha alone is still sent.
    if (std::equal(rgba, rgba + 4, cc)) return;
    std::copy(rgba, rgba + 4, cc);
    gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void GL_State::setFrontFace(uint32_t mode) {
    if (current.frontFace == mode) return;
    current.frontFace = mode;
    gl.FrontFace(mode);
}

void GL_State::bindArrayBuffer(uint32_t name) {
    if (current.arrayBuffer == name) return;
    current.arrayBuffer = name;
    gl.BindBuffer(GL_ARRAY_BUFFER, name);
}

void GL_State::bindElementArrayBuffer(uint32_t name) {
    if (current.elementArrayBuffer == name) return;
    current.elementArrayBuffer = name;
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void GL_State::deleteBuffer(uint32_t& name) {
    if (!name) return;
    // Deleting a bound buffer resets its binding to 0 in GL, and the record must follow. GL may
    // hand the same name out again, and a stale record would then skip the bind of the new buffer.
    if (current.arrayBuffer == name) current.arrayBuffer = 0;
    if (current.elementArrayBuffer == name) current.elementArrayBuffer = 0;
    gl.DeleteBuffers(1, &name);
    // Clears the caller's variable, so a second call with it returns at once.
    name = 0;
}

bool GL_State::parseBool(const std::string& value) {
    // The match is exact, so "true" in lower case throws.
    if (value == "TRUE") return true;
    if (value == "FALSE") return false;
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

uint32_t GL_State::parseEnum(const std::string& value, const char* const* words,
                             const uint32_t* constants) {
    // Stops at the terminating word before comparing with it, so only real entries can match.
    // "LEQUAL" matches FUNC_WORDS at i = 3 and returns FUNC_VALUES[3], GL_LEQUAL.
    for (size_t i = 0; words[i][0] != '\0'; ++i)
        if (value == words[i]) return constants[i];
    throw GraphicsException(lang::Format("Unsupported value \"{0}\"", value));
}

// Changes only this object, and GL sees nothing until apply. Keys are case-sensitive, and since
// the parsers throw before the assignment, a bad value leaves the field as it was.
void GL_State::setRenderState(const std::string& key, const std::string& value) {
    if (key == "EnableCulling")
        cullEnabled = parseBool(value);
    else if (key == "CullFace")
        cullFace = parseEnum(value, CULL_WORDS, CULL_VALUES);
    else if (key == "EnableDepthTest")
        depthTestEnabled = parseBool(value);
    else if (key == "EnableDepthMask")
        depthWriteEnabled = parseBool(value);
    else if (key == "DepthFunc")
        depthFunc = parseEnum(value, FUNC_WORDS, FUNC_VALUES);
    else if (key == "EnableBlending")
        blendEnabled = parseBool(value);
    else if (key == "BlendEquation")
        blendEquation = parseEnum(value, EQUATION_WORDS, EQUATION_VALUES);
    else if (key == "BlendFuncSrc")
        blendSrc = parseEnum(value, SRC_WORDS, SRC_VALUES);
    else if (key == "BlendFuncDst")
        blendDst = parseEnum(value, DST_WORDS, DST_VALUES);
    else
        throw GraphicsException(lang::Format("Unsupported key \"{0}\"", key));
}

void GL_State::apply(bool force) const {
    // Called on current itself, apply compares each field with itself and sends nothing, unless
    // force makes it send the recorded values again.
    GL_State& c = current;
    // The three capabilities follow current's map, never forced.
    setCapability(GL_CULL_FACE, cullEnabled);
    // The record is updated along with each call, so a second apply of the same state without
    // force makes no GL calls.
    if (force || cullFace != c.cullFace) {
        c.cullFace = cullFace;
        gl.CullFace(cullFace);
    }
    setCapability(GL_DEPTH_TEST, depthTestEnabled);
    if (force || depthWriteEnabled != c.depthWriteEnabled) {
        c.depthWriteEnabled = depthWriteEnabled;
        gl.DepthMask(depthWriteEnabled ? GL_TRUE : GL_FALSE);
    }
    if (force || depthFunc != c.depthFunc) {
        c.depthFunc = depthFunc;
        gl.DepthFunc(depthFunc);
    }
    setCapability(GL_BLEND, blendEnabled);
    // GL takes both factors in one call, so a change in either sends the pair.
    if (force || blendSrc != c.blendSrc || blendDst != c.blendDst) {
        c.blendSrc = blendSrc;
        c.blendDst = blendDst;
        gl.BlendFunc(blendSrc, blendDst);
    }
    // GL sends uniform values to the program in use, so a state has to be applied before the
    // uniforms of its program are set.
    if (force || program != c.program) {
        c.program = program;
        gl.UseProgram(program);
    }
    if (force || blendEquation != c.blendEquation) {
        c.blendEquation = blendEquation;
        gl.BlendEquation(blendEquation);
    }
}

}  // namespace gles2
}  // namespace gr
