// Construction, object creation, caches and pools, viewport/scissor/render-target
// state and clear/present of the OpenGL ES 2 context. The 2D shapes are in
// GL_Context2D.cpp, screenshots and captures in GL_ContextCapture.cpp.
#include <gr/gles2/GL_Context.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <gr/Color.h>
#include <gr/GraphicsException.h>
#include <gr/RenderBatcher.h>
#include <gr/gles2/GL_Device.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Image.h>
#include <gr/gles2/GL_Primitive.h>
#include <gr/gles2/GL_Shader.h>
#include <gr/gles2/GL_Texture.h>
#include <gr/gles2/defaultFramebuffer.h>
#include <gr/gles2/isExtensionSupported.h>
#include <img/ImageReader.h>
#include <io/BundleInputStream.h>
#include <io/FileFormat.h>
#include <io/PathName.h>
#include <math/Projection.h>

namespace gr {
namespace gles2 {

namespace {

// The format a texture of the requested format is created in: what GL takes
// directly, or what the pixels are converted to on the way in.
img::SurfaceFormat chooseFormat(const img::SurfaceFormat& requested) {
    using SF = img::SurfaceFormat;
    // Callers must ask the created texture or image for its format, as loadLevels does, because it
    // can differ from the requested one.
    switch (requested.getType()) {
        case SF::R8G8B8: return SF::B8G8R8;
        case SF::A8R8G8B8:
        case SF::P4:
        case SF::P8: return SF::A8B8G8R8;
        case SF::ETC1_RGB_4BPP:
            // Without the extension ETC1 becomes 16-bit colour without alpha; ETC1 carries no
            // alpha either.
            return isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture") ? requested : SF::R5G6B5;
        case SF::DXT1:
            // DXT1 keeps its 1-bit alpha when decoded.
            return isExtensionSupported("GL_EXT_texture_compression_s3tc") ||
                           isExtensionSupported("GL_EXT_texture_compression_dxt1")
                       ? requested
                       : SF::A8B8G8R8;
        case SF::DXT3:
        case SF::DXT5:
            // The DXT1-only extension is not enough for these two.
            return isExtensionSupported("GL_EXT_texture_compression_s3tc") ? requested : SF::A8B8G8R8;
        default: return requested;
    }
}

// 1 and 32 give 32, 33 gives 64, and 0 stays 0.
size_t roundUp32(size_t n) { return (n + 31) / 32 * 32; }

// The GL box of a rectangle in top-left based pixels, in a frame h pixels high.
struct Box {
    int x, y, w, h;
};
// GL measures y from the bottom edge: in a frame 480 high, a rectangle from top 10 to bottom 110
// gets y 370 and height 100.
Box glBox(const Rect& r, int frameHeight) {
    return {r.getLeft(), frameHeight - r.getBottom(), r.getRight() - r.getLeft(), r.getBottom() - r.getTop()};
}

std::string glString(GLenum name) {
    const GLubyte* s = gl.GetString(name);
    // glGetString returns null on an error, which becomes an empty string here.
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

// Names the new target (a texture or an image) after name and uploads every level
// of reader into it, converted to its format; once all are in, adds the bytes of
// the levels from 1 on to memory. Nothing references the target yet: a failed read deletes it.
template <class Target>
Target* loadLevels(Target* target, Texture* texture, const std::string& name, img::ImageReader& reader,
                   unsigned long& memory) {
    try {
        texture->setName(name);
        const img::SurfaceFormat format = target->getFormat();
        const uint32_t levels = reader.getMipLevelCount();
        std::vector<uint8_t> buffer;
        unsigned long extra = 0;
        for (uint32_t i = 0; i < levels; ++i) {
            // The size is asked for on each round because it belongs to the level about to be
            // read.
            const uint32_t w = reader.getWidth();
            const uint32_t h = reader.getHeight();
            const size_t pitch = format.getMemoryUsage(w, 1);
            buffer.resize(reader.getSurfaceSize(format, pitch));
            reader.readSurface(buffer.data(), buffer.size(), format, pitch);
            target->upload(0, 0, buffer.data(), pitch, static_cast<int>(i), static_cast<int>(w),
                           static_cast<int>(h), format);
            // Level 0 was already counted when the target was created. The sum stays local until
            // the loop ends, so a failed read leaves memory unchanged.
            if (i >= 1) extra += format.getMemoryUsage(w, h);
        }
        memory += extra;
    } catch (...) {
        delete target;
        throw;
    }
    return target;
}

}  // namespace

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentFunction present)
    : width_(width), height_(height), orientation_(orientation), present_(present) {
    GL_State::setFrontFace(GL_CW);
    GL_State::setCapability(GL_DEPTH_TEST, true);
    GL_State().apply(true);
    device_ = new GL_Device;
    // No render target is set yet, so the box is computed against the screen height.
    setViewport(Rect(0, 0, width, height));
}

// Shaders, pooled primitives and saved states are let go in the body, while virtual calls on this
// object still reach GL_Context; in a base destructor they no longer would.
GL_Context::~GL_Context() {
    detachObjects();
    renderBatcher_->clear();
    vertexColorShader_ = nullptr;
    vertexColorAlphaShader_ = nullptr;
    spriteShader_ = nullptr;
    spriteAlphaShader_ = nullptr;
    primitivePool_.clear();
    shaderCache_.clear();
    savedStates_.clear();
}

GL_Device* GL_Context::getDevice() const { return static_cast<GL_Device*>(device_.ptr()); }

// The cache key is the base name alone: the same name in two folders shares one entry, and the
// flags of the first cached load stay in force. The first cached call returns the stored material
// itself, later ones a clone of it.
Shader* GL_Context::createShader(const std::string& name, int flags) {
    const io::PathName path(name);
    const std::string key = path.basename;
    const bool cached = !(flags & SHADER_NOCACHE);
    if (cached) {
        auto it = shaderCache_.find(key);
        if (it != shaderCache_.end()) return it->second->clone();
    }
    const io::PathName file(std::string(path.drive) + path.dir, key + ".fx");
    GL_Shader* material = new GL_Shader(this, key, file.path, flags);
    // Stored only after construction, so a constructor that throws leaves no entry behind.
    if (cached) shaderCache_[key] = material;
    return material;
}

// Looks up by base name and loads nothing; null means that the name is not cached.
Shader* GL_Context::findShader(const std::string& name) {
    auto it = shaderCache_.find(name);
    return it != shaderCache_.end() ? it->second.ptr() : nullptr;
}

// The slot is filled on first request and reused from then on, so a later change of shaderPath_
// does not affect a shader already made.
Shader* GL_Context::builtInShader(lang::Ptr<Shader>& slot, const char* name) {
    if (!slot) slot = createShader(io::PathName(shaderPath_, name).path, 0);
    return slot.ptr();
}

Shader* GL_Context::getSpriteShader(bool alpha) {
    return alpha ? builtInShader(spriteAlphaShader_, "2d-sprite-alpha") : builtInShader(spriteShader_, "2d-sprite");
}

Shader* GL_Context::getVertexColorShader(bool alpha) {
    return alpha ? builtInShader(vertexColorAlphaShader_, "2d-vertexcolor-alpha")
                 : builtInShader(vertexColorShader_, "2d-vertexcolor");
}

Texture* GL_Context::createTexture(int width, int height, int mipLevels, const img::SurfaceFormat& format,
                                   int usage) {
    GL_Texture* texture = new GL_Texture(this, width, height, mipLevels, chooseFormat(format), usage);
    ++statistics_.texturesCreated;
    // Counts level 0 in the format actually chosen, so a converted texture counts at its converted
    // size. Clamping keeps a negative size from turning into a huge unsigned one.
    statistics_.textureMemory += texture->getFormat().getMemoryUsage(static_cast<uint32_t>(std::max(width, 0)),
                                                                     static_cast<uint32_t>(std::max(height, 0)));
    trackTexture(texture);
    return texture;
}

Texture* GL_Context::createTexture(const std::string& fileName) {
    lang::Ptr<io::InputStream> in = new io::BundleInputStream(fileName);
    img::ImageReader reader(in, io::detectFileFormat(in.ptr()));
    // The reader is set up first, so a failure there throws before a texture exists. The level
    // count passed on leaves out the base level: a file with one level passes 0.
    Texture* texture = createTexture(static_cast<int>(reader.getWidth()), static_cast<int>(reader.getHeight()),
                                     static_cast<int>(reader.getMipLevelCount()) - 1, reader.getSurfaceFormat(), 2);
    return loadLevels(texture, texture, fileName, reader, statistics_.textureMemory);
}

Texture* GL_Context::createCubeTexture(int, int, const img::SurfaceFormat&, int) {
    throw GraphicsException("Cube textures not supported");
}

Image* GL_Context::createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format, int usage) {
    return createImage(width, height, mipLevels, format, usage, false);
}

Image* GL_Context::createImage(int width, int height, int mipLevels, const img::SurfaceFormat& format, int usage,
                               bool screenCapture) {
    GL_Image* image = new GL_Image(this, width, height, mipLevels, chooseFormat(format), usage, screenCapture);
    ++statistics_.imagesCreated;
    statistics_.imageMemory += image->getFormat().getMemoryUsage(static_cast<uint32_t>(std::max(width, 0)),
                                                                 static_cast<uint32_t>(std::max(height, 0)));
    return image;
}

Image* GL_Context::createImage(io::InputStream& stream, const std::string& name) {
    // Forwards to the caller's stream without owning it.
    lang::Ptr<io::InputStream> in = new io::InputStream(&stream);
    img::ImageReader reader(in, io::detectFileFormat(in.ptr()));
    Image* image = createImage(static_cast<int>(reader.getWidth()), static_cast<int>(reader.getHeight()),
                               static_cast<int>(reader.getMipLevelCount()) - 1, reader.getSurfaceFormat(), 2);
    // The image receives the pixels, while the name goes to its texture.
    return loadLevels(image, image->getTexture(), name, reader, statistics_.imageMemory);
}

Primitive* GL_Context::createPrimitive(int type, const VertexFormat& format, int vertexCount, int indexCount,
                                       int usage) {
    return new GL_Primitive(this, type, format, static_cast<size_t>(std::max(vertexCount, 0)),
                            static_cast<size_t>(std::max(indexCount, 0)), usage);
}

// Returns the first pooled primitive of the same format and type that is large enough, not the
// closest fit. The pool keeps its reference, and a later call may return the same object, so its
// contents last only until the next user writes to it.
Primitive* GL_Context::getSharedPrimitive(int type, const VertexFormat& format, size_t minVertices,
                                          size_t minIndices) {
    for (const lang::Ptr<Primitive>& p : primitivePool_) {
        if (p->getVertexFormat() == format && p->getPrimitiveType() == type && p->getVertexCount() >= minVertices &&
            p->getIndexCount() >= minIndices)
            return p.ptr();
    }
    // Rounding up lets later requests reuse the entry: asking for 33 vertices makes room for 64.
    primitivePool_.push_back(new GL_Primitive(this, type, format, roundUp32(minVertices), roundUp32(minIndices),
                                              GL_Primitive::USAGE_MEMORY));
    return primitivePool_.back().ptr();
}

std::string GL_Context::getVendor() { return glString(GL_VENDOR); }
std::string GL_Context::getVersion() { return glString(GL_VERSION); }
std::string GL_Context::getRenderer() { return glString(GL_RENDERER); }

void GL_Context::setUserPair(const float* pair) {
    userPair_[0] = pair[0];
    userPair_[1] = pair[1];
}

void GL_Context::setPerspective(float fov, float nearZ, float farZ, float aspect) {
    setProjection(math::perspective(fov, nearZ, farZ, aspect));
}

void GL_Context::resetProjection() { setProjection(math::float4x4(1.f)); }

// The size of what is being drawn into: the render target if one is set, otherwise the screen.
int GL_Context::getFrameWidth() const { return renderTarget_ ? renderTarget_->getWidth() : width_; }
int GL_Context::getFrameHeight() const { return renderTarget_ ? renderTarget_->getHeight() : height_; }

void GL_Context::setViewport(const Rect& r) {
    // Queued shapes must be drawn with the old viewport before it changes.
    flush();
    viewport_ = r;
    const Box b = glBox(r, getFrameHeight());
    const Rect record(b.x, b.y, b.x + b.w, b.y + b.h);
    // The record holds the converted box, because the same rectangle gives another GL box in a
    // frame of another height. An equal box needs no GL call.
    if (GL_State::current.viewport == record) return;
    GL_State::current.viewport = record;
    gl.Viewport(b.x, b.y, b.w, b.h);
}

void GL_Context::setScissorRect(const Rect& r) {
    flush();
    // Comes before the early return, so the test is on even when the box is unchanged.
    GL_State::setCapability(GL_SCISSOR_TEST, true);
    GL_State& c = GL_State::current;
    Box b = glBox(r, getFrameHeight());
    if (c.scissor == Rect(b.x, b.y, b.x + b.w, b.y + b.h)) return;
    // glScissor rejects negative sizes; an inverted rectangle becomes an empty box instead.
    b.w = std::max(b.w, 0);
    b.h = std::max(b.h, 0);
    c.scissor = Rect(b.x, b.y, b.x + b.w, b.y + b.h);
    gl.Scissor(b.x, b.y, b.w, b.h);
}

void GL_Context::setRenderTarget(Texture* target) {
    flush();
    // Must be set before setViewport, which flips y with the height of the new target.
    renderTarget_ = target;
    const GL_Texture* t = dynamic_cast<const GL_Texture*>(target);
    // A null target gives a null cast and so selects defaultFramebuffer, which need not be 0: a
    // headless host puts its own framebuffer there.
    gl.BindFramebuffer(GL_FRAMEBUFFER, t ? t->getFramebuffer() : defaultFramebuffer);
    setViewport(Rect(0, 0, getFrameWidth(), getFrameHeight()));
}

void GL_Context::resize(int width, int height) {
    // True for orientation values 1 and 3, where width and height change places.
    if ((orientation_ | 2) == 3) std::swap(width, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    setViewport(Rect(0, 0, getWidth(), getHeight()));
}

void GL_Context::present() {
    // Queued shapes belong to this frame, so they are drawn before it is shown. A context without
    // a present function stops after this.
    flush();
    if (present_) present_();
}

void GL_Context::clear(uint32_t argb, bool color, bool depth, bool stencil) {
    // glClear is limited by the scissor box, so the current one is applied first. The call also
    // flushes, which keeps shapes queued earlier from being drawn over the cleared frame.
    setScissorRect(drawState_.scissorRect);
    GLbitfield mask = 0;
    if (color) {
        const Color k(argb);
        const float rgba[4] = {k.getRed(), k.getGreen(), k.getBlue(), k.getAlpha()};
        GL_State::setClearColor(rgba);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // glClear leaves the depth buffer alone while depth writes are off.
        GL_State::setDepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil) mask |= GL_STENCIL_BUFFER_BIT;
    if (mask) gl.Clear(mask);
    // After a depth clear depth writes stay off until a pass turns them on.
    if (depth) GL_State::setDepthMask(false);
}

void GL_Context::invertFrontFace() {
    // Queued shapes keep the winding they were added under; a second call restores the first
    // setting.
    flush();
    frontFace_ = frontFace_ == GL_CCW ? GL_CW : GL_CCW;
    GL_State::setFrontFace(frontFace_);
}

void GL_Context::flush() { renderBatcher_->flush(); }

// Copies the record without flushing; saving under the same name again replaces the earlier copy.
void GL_Context::saveState(const std::string& name) { savedStates_[name] = GL_State::current; }

void GL_Context::restoreState(const std::string& name) {
    auto it = savedStates_.find(name);
    if (it == savedStates_.end()) return;
    flush();
    // Only the record is replaced and no GL call is made for it here, so GL must already be in the
    // saved state for the two to agree. An unknown name returns before the flush.
    GL_State::current = it->second;
}

void GL_Context::resetState() {
    flush();
    // As in restoreState, GL itself is not changed here; the record just assumes OpenGL's
    // defaults.
    GL_State::current = GL_State();
}

void GL_Context::textureDestroyed(Texture* texture) {
    GL_ContextBase::textureDestroyed(texture);
    // Falls back to the screen, because frame sizes and the framebuffer binding would otherwise
    // still depend on the destroyed texture.
    if (texture && texture == renderTarget_) setRenderTarget(nullptr);
}

}  // namespace gles2
}  // namespace gr
