// Draws a texture over the top-left width x height pixels of the host's screen
// with a minimal program, so tests can read texels back as pixels.
#pragma once

#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/GL_Texture.h>
#include <lang/Ptr.h>

#include "GlTestSupport.h"

namespace grtest {

inline lang::Ptr<gr::gles2::GL_Shader_Platform> makeProgram(const char* vs, const char* fs) {
    lang::Ptr<gr::gles2::GL_Shader_Platform> p = new gr::gles2::GL_Shader_Platform;
    const uint32_t v = p->compileVertexShader(vs, "test.vsh");
    const uint32_t f = p->compileFragmentShader(fs, "test.fsh");
    p->setVertexShader(v);
    p->setFragmentShader(f);
    p->link(v, f);
    return p;
}

inline void useProgram(uint32_t program) {
    gr::gles2::GL_State s;
    s.cullEnabled = false;
    s.depthTestEnabled = false;
    s.program = program;
    s.apply(false);
}

// A triangle strip over the device square, with DT_POSITION as a vec2.
inline void drawSquare(const gr::gles2::GL_Shader_Platform& p, int width, int height, int hostHeight) {
    static const float square[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl.Viewport(0, hostHeight - height, width, height);
    const int loc = p.getAttributeLocation(gr::DT_POSITION);
    gl.EnableVertexAttribArray(static_cast<GLuint>(loc));
    gl.VertexAttribPointer(static_cast<GLuint>(loc), 2, GL_FLOAT, GL_FALSE, 0, square);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl.DisableVertexAttribArray(static_cast<GLuint>(loc));
}

inline void drawTexture(const gr::gles2::GL_Texture& texture, int width, int height, int hostHeight) {
    static lang::Ptr<gr::gles2::GL_Shader_Platform> program;
    static const char* vs =
        "attribute vec2 DT_POSITION;\nvarying vec2 uv;\n"
        "void main() { uv = DT_POSITION * 0.5 + 0.5; uv.y = 1.0 - uv.y;"
        " gl_Position = vec4(DT_POSITION, 0.0, 1.0); }\n";
    static const char* fs =
        "precision mediump float;\nuniform sampler2D BASEMAP;\nvarying vec2 uv;\n"
        "void main() { gl_FragColor = texture2D(BASEMAP, uv); }\n";
    // One program per GL context: the test fixture makes a new context per test.
    program = makeProgram(vs, fs);
    useProgram(program->getProgram());
    program->setSampler("BASEMAP", &texture, 0);
    drawSquare(*program, width, height, hostHeight);
    program = nullptr;
}

}  // namespace grtest
