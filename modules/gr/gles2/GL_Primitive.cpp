// Buffer objects, upload on unlock and drawing of OpenGL ES 2 primitives.
#include <gr/gles2/GL_Primitive.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gr/gles2/GL_ContextBase.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Shader_Platform.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/detail/ListDrawCalls.h>
#include <gr/gles2/detail/QuadIndices.h>
#include <gr/gles2/isExtensionSupported.h>
#include <gr/sortTriangles.h>

namespace gr {
namespace gles2 {

// One flag for all primitives, false until the first constructor runs. Each primitive's own choice
// between buffers and memory is in usage_.
bool GL_Primitive::bufferObjects_ = false;

namespace {

GLenum glMode(int type) {
    switch (type) {
        case Primitive::PRIM_LINE: return GL_LINES;
        case Primitive::PRIM_LINESTRIP: return GL_LINE_STRIP;
        case Primitive::PRIM_TRI: return GL_TRIANGLES;
        case Primitive::PRIM_TRISTRIP: return GL_TRIANGLE_STRIP;
        case Primitive::PRIM_TRIFAN: return GL_TRIANGLE_FAN;
        // PRIM_QUAD lands here too, but draw sends quads to drawQuads, which uses GL_TRIANGLES and
        // ignores this value.
        default: return GL_POINTS;
    }
}

// Floats per element of a float format; 0 for the others.
int floatCount(int format) {
    // Callers take 0 to mean that positions cannot be read as floats, and then plan their calls
    // without looking at them.
    switch (format) {
        case DF_FLOAT2: return 2;
        case DF_FLOAT3: return 3;
        case DF_FLOAT4: return 4;
        default: return 0;
    }
}

}  // namespace

bool GL_Primitive::detectBufferObjects() {
    if (isExtensionSupported("GL_ARB_vertex_buffer_object") ||
        isExtensionSupported("GL_OES_vertex_buffer_object"))
        return true;
    // Buffer objects are core from OpenGL ES 2.0 on: "OpenGL ES <major>.<minor> ...".
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    // The length used below leaves out the terminating zero. "OpenGL ES 3.0" passes the prefix and
    // atoi reads 3, giving true; "OpenGL ES-CM 1.1" differs at the hyphen and gives false. A null
    // version string also gives false.
    static const char PREFIX[] = "OpenGL ES ";
    if (!version || std::strncmp(version, PREFIX, sizeof PREFIX - 1) != 0) return false;
    return std::atoi(version + sizeof PREFIX - 1) >= 2;
}

GL_Primitive::GL_Primitive(GL_ContextBase* context, int type, const VertexFormat& format,
                           size_t vertexCount, size_t indexCount, int usage)
    : context_(context ? context->getLink() : nullptr), type_(type), usage_(usage) {
    // Needs a current GL context, since detection queries the driver. usage_ must be settled
    // before initialize, because createBuffers, unlock and freeBuffers branch on it.
    bufferObjects_ = detectBufferObjects();
    if (!bufferObjects_) usage_ = USAGE_MEMORY;
    VertexFormat aligned = format;
    aligned.setComponentAlignment(4);
    initialize(aligned, vertexCount, indexCount);
}

// The buffer names must be released here: once the base destructor runs, a virtual call no longer
// reaches this class's freeBuffers.
GL_Primitive::~GL_Primitive() { freeBuffers(); }

// The memory arrays are made for every usage, since unlock uploads from them and the call planners
// read positions from them. Buffer objects only get names here; their storage arrives with the
// first writing unlock. An absent component keeps name 0, which unlock skips.
void GL_Primitive::createBuffers(const VertexFormat& format, size_t vertexCount, size_t indexCount) {
    DIPrimitive::createBuffers(format, vertexCount, indexCount);
    if (usage_ == USAGE_MEMORY) return;
    if (indexCount != 0) gl.GenBuffers(1, &indexBuffer_);
    for (int c = 0; c < DT_COUNT; ++c)
        if (format.getComponentFormat(c) != DF_NONE && VertexFormat::getDataSize(format.getComponentFormat(c)) > 0)
            gl.GenBuffers(1, &vertexBuffers_[c]);
}

void GL_Primitive::freeBuffers() {
    DIPrimitive::freeBuffers();
    if (usage_ == USAGE_MEMORY) return;
    GL_State::deleteBuffer(indexBuffer_);
    for (uint32_t& name : vertexBuffers_) GL_State::deleteBuffer(name);
}

void GL_Primitive::unlock() {
    const int flags = lockFlags_;
    // Cleared at once, so a second unlock without a new lock uploads nothing.
    lockFlags_ = 0;
    if (usage_ == USAGE_MEMORY || !(flags & LOCK_WRITE)) return;
    if (!(flags & LOCK_VERTICES_ONLY) && indexBuffer_) {
        GL_State::bindElementArrayBuffer(indexBuffer_);
        // Indices are 16 bits wide, hence two bytes each. BufferData replaces the whole storage,
        // so changing a single element still re-sends the full array.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getIndexCount() * 2),
                      getArray(INDEX_ARRAY), GL_STATIC_DRAW);
        GL_State::bindElementArrayBuffer(0);
    }
    for (int c = 0; c < DT_COUNT; ++c) {
        if (!vertexBuffers_[c]) continue;
        GL_State::bindArrayBuffer(vertexBuffers_[c]);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(getVertexCount() * getStride(c)),
                      getArray(c), GL_STATIC_DRAW);
        // With a buffer left bound, a later client-memory pointer would be taken as an offset into
        // it.
        GL_State::bindArrayBuffer(0);
    }
}

void GL_Primitive::drawArrays(uint32_t mode, size_t first, size_t count, const GL_Shader_Platform* program) {
    // Strips, fans and points go out whole: their primitives share vertices across
    // any cut.
    if (mode != GL_TRIANGLES && mode != GL_LINES) {
        gl.DrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
        return;
    }
    calls_.clear();
    const int dims = floatCount(getVertexFormat().getComponentFormat(DT_POSITION));
    math::float4x4 clip;
    // The built-in programs place vertices at TOTALTM * position; for any other
    // program the cuts are only less well placed.
    if (mode == GL_TRIANGLES && dims != 0 && program && program->getSentMatrix("TOTALTM", &clip)) {
        // The positions come from the memory array even when the draw itself reads buffer objects.
        const detail::PositionArray positions{getArray(DT_POSITION), getStride(DT_POSITION), dims};
        detail::planTriangleCalls(positions, clip, first, count, clipFlags_, calls_);
    } else {
        // Passes the vertices per primitive, three for triangles and two for lines, as the unit
        // for the cuts.
        detail::planListCalls(first, count, mode == GL_TRIANGLES ? 3 : 2, calls_);
    }
    for (const detail::VertexRange& r : calls_)
        gl.DrawArrays(mode, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
}

void GL_Primitive::draw() {
    // Throws when the context is gone; a primitive built without a context gets null here and
    // draws without sorting or statistics.
    GL_ContextBase* context = detail::requireContext(context_);
    const size_t elements = getIndexCount() != 0 ? getIndexCount() : getVertexCount();
    if (material_ && material_->getSortMode() != Shader::SORT_NONE && type_ == PRIM_TRI &&
        elements >= 3 && context) {
        // The sort rewrites the memory arrays, so it is wrapped in a writing lock: unlock then
        // sends the new order to the buffer objects. A sorted material therefore pays for an
        // upload on each draw.
        lock(LOCK_READ | LOCK_WRITE);
        sortTriangles(*this, material_->getSortMode(), context->sortCameraPosition, context->sortWorldMatrix,
                      context->sortBoneMatrices, context->sortScratch);
        unlock();
    }

    const bool buffers = bufferObjects_ && usage_ != USAGE_MEMORY;
    // The ranges are the caller's; they are clamped to the data so that a draw never
    // reads past the arrays.
    const size_t firstVertex = std::min(getFirstVertex(), getVertexCount());
    // The end is never below the start, so the unsigned subtraction cannot wrap. With 100
    // vertices, a range of 90 to 200 becomes 90 to 100, or 10 vertices; a range starting at 120
    // becomes 100 to 100, which is empty.
    const size_t vertexEnd = std::max(firstVertex, std::min(getVertexEnd(), getVertexCount()));
    const size_t vertices = vertexEnd - firstVertex;
    const size_t firstIndex = std::min<size_t>(getFirstIndex(), getIndexCount());
    const size_t indexEnd = std::max(firstIndex, std::min<size_t>(getIndexEnd(), getIndexCount()));
    const size_t indices = indexEnd - firstIndex;
    // From client memory the driver reads as far as the largest index goes; one past
    // the vertex arrays would read beyond them. (Buffer objects are bounded by GL.)
    if (getIndexCount() != 0 && type_ != PRIM_QUAD && !buffers && indices != 0) {
        const uint8_t* index = getArray(INDEX_ARRAY) + firstIndex * 2;
        uint16_t largest = 0;
        for (size_t i = 0; i < indices; ++i) {
            uint16_t v;
            std::memcpy(&v, index + 2 * i, 2);
            largest = std::max(largest, v);
        }
        // Compared with the full vertex count, not the clamped draw range, because indices may
        // name vertices outside that range. Returning here is simple, as no attribute has been
        // enabled yet.
        if (largest >= getVertexCount()) return;
    }

    // A memory primitive passes real addresses, which GL would read as offsets if an array buffer
    // were still bound.
    if (bufferObjects_ && !buffers) GL_State::bindArrayBuffer(0);

    GL_Shader_Platform* program = GL_Shader_Platform::getCurrent();
    const size_t attributes = bindAttributes(program);
    // Only quads shift the attribute pointers, since the shared index pattern counts from 0. Other
    // primitives pass their start to the draw call or carry it in their indices.
    pointAttributes(attributes, buffers, type_ == PRIM_QUAD ? firstVertex : 0);
    const VertexFormat& format = getVertexFormat();

    // A program that reads colours from geometry without them sees GL's constant
    // attribute value, (0, 0, 0, 1) unless set: make it the neutral tint, opaque
    // white, so that untinted sprites keep their texture's colours.
    if (program && format.getComponentFormat(DT_DIFFUSE) == DF_NONE) {
        const int32_t diffuse = program->getAttributeLocation(DT_DIFFUSE);
        if (diffuse >= 0) gl.VertexAttrib4f(static_cast<GLuint>(diffuse), 1.f, 1.f, 1.f, 1.f);
    }

    const GLenum mode = glMode(type_);
    Context::Statistics* stats = context ? &context->getStatistics() : nullptr;
    if (type_ == PRIM_QUAD) {
        // An incomplete last quad is dropped: 10 vertices give 2 quads, counted as 8 vertices and
        // 4 triangles.
        const size_t quads = vertices / 4;
        drawQuads(firstVertex, quads, attributes, buffers, program);
        if (stats) {
            stats->verticesDrawn += 4 * quads;
            stats->trianglesDrawn += 2 * quads;
            ++stats->primitivesDrawn;
        }
    } else if (getIndexCount() != 0) {
        const uint8_t* start = getArray(INDEX_ARRAY) + firstIndex * 2;
        if (bufferObjects_) GL_State::bindElementArrayBuffer(buffers ? indexBuffer_ : 0);
        // With an index buffer bound, the last argument of DrawElements is a byte offset, so
        // firstIndex 6 becomes 12.
        if (buffers) start = reinterpret_cast<const uint8_t*>(firstIndex * 2);
        gl.DrawElements(mode, static_cast<GLsizei>(indices), GL_UNSIGNED_SHORT, start);
        if (stats) {
            stats->verticesDrawn += vertices;
            stats->trianglesDrawn += indices / 3;
            ++stats->primitivesDrawn;
        }
    } else {
        if (bufferObjects_) GL_State::bindElementArrayBuffer(0);
        drawArrays(mode, firstVertex, vertices, program);
        if (stats) {
            stats->verticesDrawn += vertices;
            stats->trianglesDrawn += type_ == PRIM_TRI ? vertices / 3 : (vertices > 2 ? vertices - 2 : 0);
            ++stats->primitivesDrawn;
        }
    }

    // An array left enabled would make a later draw fetch through this primitive's pointers, even
    // after its data is freed.
    for (size_t a = 0; a < attributes; ++a) gl.DisableVertexAttribArray(static_cast<GLuint>(attributes_[a].location));
}

// Fills attributes_ from the front, and the count returned is what pointAttributes and the
// disabling loop in draw rely on. Each component adds at most one entry, so DT_COUNT slots
// suffice. Without a program nothing is enabled.
size_t GL_Primitive::bindAttributes(const GL_Shader_Platform* program) {
    size_t n = 0;
    if (!program) return 0;
    const VertexFormat& format = getVertexFormat();
    for (int c = 0; c < DT_COUNT; ++c) {
        const int fmt = format.getComponentFormat(c);
        const int count = VertexFormat::getComponentCount(fmt);
        if (fmt == DF_NONE || count == 0) continue;
        GLenum glType;
        // Bytes per value pick the GL type: 16 bytes over 4 values is 4, a float. The continue in
        // the default case moves on to the next component of the outer loop.
        switch (VertexFormat::getDataSize(fmt) / static_cast<size_t>(count)) {
            case 4: glType = GL_FLOAT; break;
            case 2: glType = GL_SHORT; break;
            case 1: glType = c == DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE; break;
            default: continue;  // DF_PACKED5551 has no GL vertex type
        }
        const int32_t location = program->getAttributeLocation(c);
        if (location < 0) continue;
        gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        attributes_[n++] = Attribute{location, c, count, glType};
    }
    return n;
}

void GL_Primitive::pointAttributes(size_t attributes, bool buffers, size_t baseVertex) {
    for (size_t a = 0; a < attributes; ++a) {
        const Attribute& at = attributes_[a];
        const size_t stride = getStride(at.component);
        const uint8_t* pointer = getArray(at.component) + baseVertex * stride;
        if (buffers) {
            // VertexAttribPointer records the array buffer bound at that moment, so each
            // component's buffer must be bound before its pointer is set. The pointer is then a
            // byte offset.
            GL_State::bindArrayBuffer(vertexBuffers_[at.component]);
            pointer = reinterpret_cast<const uint8_t*>(baseVertex * stride);
        }
        // Byte values are scaled, so an unsigned 255 reaches the program as 1.0; shorts keep their
        // value, so 300 arrives as 300.0.
        const GLboolean normalised = at.type == GL_FLOAT || at.type == GL_SHORT ? GL_FALSE : GL_TRUE;
        gl.VertexAttribPointer(static_cast<GLuint>(at.location), at.count, at.type, normalised,
                               static_cast<GLsizei>(stride), pointer);
    }
}

void GL_Primitive::drawQuads(size_t firstVertex, size_t quads, size_t attributes, bool buffers,
                             const GL_Shader_Platform* program) {
    GL_ContextBase* context = detail::contextOf(context_);
    const uint32_t indexBuffer = bufferObjects_ && context ? context->getQuadIndexBuffer() : 0;
    if (bufferObjects_) GL_State::bindElementArrayBuffer(indexBuffer);
    // A null pattern turns the pointer arithmetic in the draw calls below into byte offsets within
    // the bound index buffer. Without that buffer, the indices come from client memory.
    const uint8_t* pattern = indexBuffer ? nullptr : reinterpret_cast<const uint8_t*>(detail::quadIndexPattern());
    const int dims = floatCount(getVertexFormat().getComponentFormat(DT_POSITION));
    math::float4x4 clip;
    const bool planned = dims != 0 && program && program->getSentMatrix("TOTALTM", &clip);
    for (size_t window = 0; window < quads; window += detail::MAX_QUADS_PER_CALL) {
        const size_t n = std::min(detail::MAX_QUADS_PER_CALL, quads - window);
        const size_t base = firstVertex + 4 * window;
        // draw has already pointed the attributes at firstVertex for the first window; later
        // windows must move them, because the pattern's indices restart at 0.
        if (window != 0) pointAttributes(attributes, buffers, base);
        calls_.clear();
        if (planned) {
            // Starting at base makes the planner's quad numbers relative to the window, matching
            // the moved attribute pointers.
            const detail::PositionArray positions{getArray(DT_POSITION) + base * getStride(DT_POSITION),
                                                  getStride(DT_POSITION), dims};
            detail::planQuadCalls(positions, clip, n, clipFlags_, calls_);
        } else {
            detail::planQuadCalls(n, calls_);
        }
        // Ranges count quads here, not vertices, so both fields are multiplied up to indices and
        // the start again to bytes.
        for (const detail::VertexRange& r : calls_)
            gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count * detail::INDICES_PER_QUAD),
                            GL_UNSIGNED_SHORT, pattern + r.first * detail::INDICES_PER_QUAD * sizeof(uint16_t));
    }
}

}  // namespace gles2
}  // namespace gr
