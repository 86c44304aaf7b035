// Attribute binding and the draw call of the immediate drawing device.
#include <gr/gles2/GL_Device.h>

#include <vector>

#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Pass.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_State.h>

namespace gr {
namespace gles2 {

namespace {

// Maps an element's usage to the attribute name looked up in the program; null makes drawTriangles
// leave the element out.
const char* attributeName(uint32_t usage) {
    switch (usage) {
        case dev::VertexElement::USAGE_POSITION: return "DT_POSITION";
        case dev::VertexElement::USAGE_TEXCOORD0: return "DT_TEX0";
        case dev::VertexElement::USAGE_DIFFUSE: return "DT_DIFFUSE";
        default: return nullptr;
    }
}

// Bits 4 to 7 of the format hold the component type. The lowest two bits hold the component count
// minus one, which drawTriangles decodes itself: 2 there means three components.
GLenum dataType(uint32_t format) {
    switch ((format >> 4) & 15) {
        case dev::VertexElement::TYPE_BYTE: return GL_BYTE;
        case dev::VertexElement::TYPE_UBYTE: return GL_UNSIGNED_BYTE;
        case dev::VertexElement::TYPE_SHORT: return GL_SHORT;
        case dev::VertexElement::TYPE_USHORT: return GL_UNSIGNED_SHORT;
        case dev::VertexElement::TYPE_FLOAT: return GL_FLOAT;
        default: return GL_INVALID_ENUM;
    }
}

}  // namespace

// Uses the first pass of the material's first technique and returns without drawing if there is
// none. The program is only queried for locations here, not made current, so it must already be in
// use.
void GL_Device::drawTriangles(int, int triangleCount, const dev::VertexLayout& layout, const void* vertices) {
    GL_Shader* material = dynamic_cast<GL_Shader*>(shader_.ptr());
    if (!material || material->getTechniqueCount() == 0 || material->getTechnique(0)->getPassCount() == 0)
        return;
    const GLuint program = material->getTechnique(0)->getPass(0)->getProgram()->getProgram();
    // The pointers are client memory: an array buffer left bound by primitive
    // drawing would turn them into offsets.
    GL_State::bindArrayBuffer(0);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    // Remembers which arrays were switched on so that exactly these are switched off after the
    // draw. Left enabled, they would make later draws read through pointers to this caller's
    // memory.
    std::vector<GLuint> enabled;
    enabled.reserve(layout.elements.size());
    for (const dev::VertexElement& e : layout.elements) {
        const char* name = attributeName(e.usage);
        if (!name) continue;
        const GLint location = gl.GetAttribLocation(program, name);
        // GL answers -1 for an attribute the program does not use; such an element is skipped.
        if (location < 0) continue;
        enabled.push_back(static_cast<GLuint>(location));
        gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        gl.VertexAttribPointer(static_cast<GLuint>(location), static_cast<GLint>((e.format & 3) + 1),
                               dataType(e.format), e.normalized ? GL_TRUE : GL_FALSE, layout.stride,
                               base + e.offset);
    }
    // The vertices are not indexed: two triangles read six consecutive vertices. GL reads the
    // caller's memory during this call, so vertices must stay valid until it returns.
    gl.DrawArrays(GL_TRIANGLES, 0, 3 * triangleCount);
    for (GLuint location : enabled) gl.DisableVertexAttribArray(location);
}

}  // namespace gles2
}  // namespace gr
