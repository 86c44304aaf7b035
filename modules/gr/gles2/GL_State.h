// A record of OpenGL state. GL_State::current mirrors what OpenGL holds now: every
// part of the back end compares a change with it first and calls OpenGL only for a
// real change. A pass keeps a second record with the render states it wants.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <gr/Rect.h>

namespace gr {
namespace gles2 {

class GL_State {
public:
    static constexpr int TEXTURE_UNITS = 8;

    // Only these ten mean anything in a pass's record.
    bool cullEnabled = true;
    uint32_t cullFace = 0x0405;          // GL_BACK
    bool depthTestEnabled = true;
    bool depthWriteEnabled = true;
    uint32_t depthFunc = 0x0201;         // GL_LESS
    bool blendEnabled = false;
    uint32_t blendEquation = 0x8006;     // GL_FUNC_ADD
    uint32_t blendSrc = 1;               // GL_ONE
    uint32_t blendDst = 0;               // GL_ZERO
    uint32_t program = 0;
    // Enabled capabilities; a capability not present counts as disabled.
    std::map<uint32_t, bool> capabilities;
    Rect viewport{-10000, -10000, 10000, 10000};
    Rect scissor{-10000, -10000, 10000, 10000};
    uint32_t activeTexture = 0x84C0;     // GL_TEXTURE0
    uint32_t textures[TEXTURE_UNITS] = {};  // 2D texture bound on units 0 to 7
    uint32_t frontFace = 0x0901;         // GL_CCW
    uint32_t arrayBuffer = 0;
    uint32_t elementArrayBuffer = 0;
    float clearColor[4] = {0.f, 0.f, 0.f, 0.f};

    GL_State() = default;
    GL_State(const GL_State&) = default;
    GL_State& operator=(const GL_State&) = default;
    ~GL_State() = default;

    // What the back end believes OpenGL holds; only the GL thread touches it.
    static GL_State current;

    // One effect-file render state; throws gr::GraphicsException for a key or word
    // outside the table. Fields set before a failure stay set.
    void setRenderState(const std::string& key, const std::string& value);
    static bool parseBool(const std::string& value);
    // words ends with an empty entry; constants is parallel to it.
    static uint32_t parseEnum(const std::string& value, const char* const* words,
                              const uint32_t* constants);

    // Makes OpenGL and current agree with the first ten fields. force re-sends every
    // value except the three capabilities, which always follow current's map.
    void apply(bool force) const;

    // The map entry for cap (added as disabled when absent).
    bool isEnabled(uint32_t cap) { return capabilities[cap]; }

    // Single changes through current: OpenGL is called only when current holds
    // another value, and current is updated with it.
    static void setCapability(uint32_t cap, bool enabled);
    // Unit made active, then name bound to its 2D target.
    static void bindTexture(int unit, uint32_t name);
    static void setDepthMask(bool enabled);
    static void setClearColor(const float rgba[4]);
    static void setFrontFace(uint32_t mode);
    static void bindArrayBuffer(uint32_t name);
    static void bindElementArrayBuffer(uint32_t name);
    // Deletes the buffer name (nothing for 0) and sets it to 0. GL unbinds a
    // deleted buffer; the record follows, or a later buffer given the same name
    // would be taken as already bound.
    static void deleteBuffer(uint32_t& name);
};

}  // namespace gles2
}  // namespace gr
