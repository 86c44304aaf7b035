// GL texture creation, upload, render targets and resource restore.
#include <gr/gles2/GL_Texture.h>

#include <algorithm>
#include <cstring>

#include <gr/GraphicsException.h>
#include <gr/gles2/GL_ContextBase.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/isExtensionSupported.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace gr {
namespace gles2 {

namespace {

// How one surface format reaches GL.
struct GLFormat {
    GLenum format = 0;  // also the internal format
    GLenum type = 0;    // 0 for compressed data
    bool compressed = false;
    bool softwareDecoded = false;  // compressed data decoded to R, G, B, A bytes
};

bool isPVRTC(img::SurfaceFormat::Type t) {
    // A range test: it holds only while the four PVRTC values stay next to each other in the enum,
    // with these two at the ends.
    return t >= img::SurfaceFormat::RGB_PVRTC_GL_2BPP && t <= img::SurfaceFormat::RGBA_PVRTC_GL_4BPP;
}

// DXT1 also comes with its own extension; DXT3 and DXT5 only with the full one.
bool hasS3TC(img::SurfaceFormat::Type t) {
    return isExtensionSupported("GL_EXT_texture_compression_s3tc") ||
           (t == img::SurfaceFormat::DXT1 && isExtensionSupported("GL_EXT_texture_compression_dxt1"));
}

GLFormat mapFormat(const img::SurfaceFormat& f) {
    using SF = img::SurfaceFormat;
    // Uncompressed cases return from the switch at once; compressed ones break out of it, so the
    // extension test below runs for them alone. Creation and upload both use this mapping, which
    // keeps the storage and the data sent into it in agreement.
    GLFormat g;
    switch (f.getType()) {
        case SF::R8G8B8:
        case SF::B8G8R8: g.format = GL_RGB; g.type = GL_UNSIGNED_BYTE; return g;
        case SF::A8R8G8B8:
        case SF::A8B8G8R8: g.format = GL_RGBA; g.type = GL_UNSIGNED_BYTE; return g;
        case SF::R5G6B5: g.format = GL_RGB; g.type = GL_UNSIGNED_SHORT_5_6_5; return g;
        case SF::L8: g.format = GL_LUMINANCE; g.type = GL_UNSIGNED_BYTE; return g;
        case SF::A8L8: g.format = GL_LUMINANCE_ALPHA; g.type = GL_UNSIGNED_BYTE; return g;
        case SF::R4G4B4A4: g.format = GL_RGBA; g.type = GL_UNSIGNED_SHORT_4_4_4_4; return g;
        case SF::R5G5B5A1: g.format = GL_RGBA; g.type = GL_UNSIGNED_SHORT_5_5_5_1; return g;
        case SF::A8: g.format = GL_ALPHA; g.type = GL_UNSIGNED_BYTE; return g;
        case SF::RGB_PVRTC_GL_2BPP: g.format = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG; break;
        case SF::RGBA_PVRTC_GL_2BPP: g.format = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG; break;
        case SF::RGB_PVRTC_GL_4BPP: g.format = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG; break;
        case SF::RGBA_PVRTC_GL_4BPP: g.format = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG; break;
        case SF::ETC1_RGB_4BPP: g.format = GL_ETC1_RGB8_OES; break;
        case SF::DXT1: g.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; break;
        case SF::DXT3: g.format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
        case SF::DXT5: g.format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
        default:
            throw GraphicsException(lang::Format("Unsupported texture format: {0}", f.toString()));
    }
    g.compressed = true;
    // Each compressed family has its own extension; what is neither PVRTC nor ETC1 here is DXT.
    // With only the DXT1 extension present, for example, DXT1 stays native and DXT3 is decoded.
    const bool native = isPVRTC(f.getType()) ? isExtensionSupported("GL_IMG_texture_compression_pvrtc")
                        : f.getType() == SF::ETC1_RGB_4BPP
                            ? isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture")
                            : hasS3TC(f.getType());
    if (!native) {
        g.format = GL_RGBA;
        g.type = GL_UNSIGNED_BYTE;
        // compressed stays true beside this flag, so code that tells the cases apart has to test
        // softwareDecoded first, as upload does.
        g.softwareDecoded = true;
    }
    return g;
}

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 100 & 99 is 96. Zero
// would pass the bit test, hence v > 0.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

GL_Texture::GL_Texture(GL_ContextBase* context, int width, int height, int mipLevels,
                       const img::SurfaceFormat& format, int usage)
    : width_(width),
      height_(height),
      format_(format),
      context_(context ? context->getLink() : nullptr),
      createWidth_(width),
      createHeight_(height),
      createMipLevels_(mipLevels),
      createFormat_(format),
      createUsage_(usage) {
    // The create fields must be set by now: creation reads them and not the constructor's
    // arguments, so that recreate can run the same code later.
    createGLObjects();
}

GL_Texture::~GL_Texture() {
    // The context is told while the GL names are still valid. A null here means there was no
    // context or it has already gone, and only the GL objects are left to release.
    if (GL_ContextBase* context = detail::contextOf(context_)) context->textureDestroyed(this);
    releaseGLObjects();
}

void GL_Texture::createGLObjects() {
    // Makes the method repeatable: a rebuild drops the old objects first. It also means that a
    // rebuild which throws below leaves the texture with no GL objects.
    releaseGLObjects();
    const int w = createWidth_;
    const int h = createHeight_;
    const int mipLevels = createMipLevels_;
    int lastLevel = 0;
    // Index of the smallest level of a full chain, halving the longer side down to 1: 256x64 gives
    // 8, 100x100 gives 6 (100, 50, 25, 12, 6, 3, 1).
    for (int side = std::max(w, h); side > 1; side >>= 1) ++lastLevel;

    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize < w || maxSize < h)
        throw GraphicsException(lang::Format(
            "Texture is too large: {0}x{1}, maximum supported size: {2}x{3}", w, h, maxSize, maxSize));
    // Checked before any GL object exists, so a refused texture leaks nothing.
    const GLFormat g = mapFormat(createFormat_);
    // mipLevels counts the levels below the base, so 0 asks for the base image alone and passes
    // the test even for an odd size.
    const bool pot = isPowerOfTwo(w) && isPowerOfTwo(h);
    const bool npotSupported = pot || isExtensionSupported("GL_OES_texture_npot");
    if (!npotSupported && mipLevels >= 1)
        throw GraphicsException("Mipmapping is not supported with non power-of-two textures");

    gl.GenTextures(1, &texture_);
    GL_State::bindTexture(0, texture_);
    // With a mipmap filter GL treats a texture lacking part of its chain as incomplete and samples
    // it as black. A 256x256 texture therefore needs mipLevels 8 to get that filter; with 3 it is
    // sampled from level 0 only.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     mipLevels == lastLevel ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without the extension, ES 2 samples a non-power-of-two texture correctly only when both
    // directions clamp to the edge.
    if (!npotSupported) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // Allocates each level without data, because glTexSubImage2D can only fill storage that
    // exists. Sides stop at 1: level 7 of 256x64 is 2x1. Native compressed levels are skipped,
    // since each compressed upload defines its own level.
    if (!g.compressed || g.softwareDecoded) {
        for (int level = 0; level <= mipLevels; ++level)
            gl.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(g.format), std::max(w >> level, 1),
                          std::max(h >> level, 1), 0, g.format, g.type, nullptr);
    }
    if (createUsage_ & USAGE_RENDER_TARGET_MASK) {
        // Whatever is being drawn into (the screen or another render target) stays
        // bound afterwards.
        GLint drawing = 0;
        // Asked of GL itself because GL_State keeps no record of the bound framebuffer.
        gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
        gl.GenFramebuffers(1, &framebuffer_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        gl.GenRenderbuffers(1, &depthBuffer_);
        gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // Same size as the colour texture, which ES 2 requires of all attachments of a complete
        // framebuffer.
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // glClear leaves depth untouched while depth writes are off. They are off again after the
        // clear whatever they were before; both changes go through the record, so a later pass
        // that wants depth writes still gets them.
        GL_State::setDepthMask(true);
        static const float MAGENTA[4] = {1.f, 0.f, 1.f, 0.f};
        GL_State::setClearColor(MAGENTA);
        // The whole target is cleared: a scissor left on by 2D drawing would
        // confine the clear to its box. The record keeps the scissor's state.
        const bool scissor = GL_State::current.capabilities[GL_SCISSOR_TEST];
        if (scissor) gl.Disable(GL_SCISSOR_TEST);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (scissor) gl.Enable(GL_SCISSOR_TEST);
        GL_State::setDepthMask(false);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawing));
    }
    GL_State::bindTexture(0, 0);
}

void GL_Texture::recreate() { createGLObjects(); }

void GL_Texture::upload(int x, int y, const void* data, size_t pitch, int level, int width,
                        int height, const img::SurfaceFormat& format) {
    // Negative sizes count as 0. This is the length of the recorded copy and of the data handed to
    // GL for a native compressed upload.
    const size_t bytes = format.getMemoryUsage(static_cast<uint32_t>(std::max(width, 0)),
                                               static_cast<uint32_t>(std::max(height, 0)));
    GL_ContextBase* context = detail::contextOf(context_);
    // During a replay nothing is recorded: replayUploads is iterating over shadows_, and appending
    // would invalidate its iterators besides doubling the list.
    if (context && context->isResourceTracking() && !restoring_) {
        lang::Ptr<ShadowingSurfaceData> shadow = new ShadowingSurfaceData;
        shadow->x = static_cast<uint32_t>(x);
        shadow->y = static_cast<uint32_t>(y);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // A copy of its own, so a replay does not depend on the caller's buffer still existing.
        shadow->data.assign(p, p + bytes);
        shadow->pitch = pitch;
        shadow->level = level;
        shadow->width = width;
        shadow->height = height;
        shadow->format = format;
        shadows_.push_back(shadow);
    }
    GL_State::bindTexture(0, texture_);
    const GLFormat g = mapFormat(format);
    // Tested before compressed, which is also true here. The storage was created as RGBA, so the
    // blocks are expanded to 4 bytes a pixel first: 64x64 needs 16384 bytes.
    if (g.softwareDecoded) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        // The source pitch is computed from the format, as the size of an image one row high; the
        // pitch argument plays no part.
        img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8)
            .copyRect(rgba.data(), static_cast<size_t>(width) * 4, nullptr, nullptr, format, data,
                      format.getMemoryUsage(static_cast<uint32_t>(width), 1), nullptr, nullptr,
                      static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        // An RGB format samples as opaque, whatever the blocks' alpha bits say.
        if (!format.hasAlpha())
            for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
    } else if (g.compressed) {
        // Defines the whole level, storage included, which is why creation allocated nothing for
        // this case.
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, g.format, width, height, 0,
                                static_cast<GLsizei>(bytes), data);
    } else {
        // Rows are packed, while GL assumes by default that they start on multiples of 4: an RGB
        // row 5 pixels wide has 15 bytes, and GL would look for the next one at 16.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexSubImage2D(GL_TEXTURE_2D, level, x, y, width, height, g.format, g.type, data);
    }
    gl.Flush();
    GL_State::bindTexture(0, 0);
}

void GL_Texture::replayUploads() {
    // Must be cleared on failure too, or later uploads would go unrecorded and be lost at the next
    // rebuild.
    restoring_ = true;
    try {
        for (const lang::Ptr<ShadowingSurfaceData>& s : shadows_)
            upload(static_cast<int>(s->x), static_cast<int>(s->y), s->data.data(), s->pitch, s->level,
                   s->width, s->height, s->format);
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
}

void GL_Texture::releaseGLObjects() {
    if (texture_) {
        // Units beyond the device's own count cannot be made active, so the smaller of the two
        // limits applies. Going down leaves unit 0 active at the end.
        GLint combined = 0;
        gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
        for (int unit = std::min<int>(GL_State::TEXTURE_UNITS, combined) - 1; unit >= 0; --unit)
            GL_State::bindTexture(unit, 0);
        // The record already shows 0 on these units. Were the old name still there, a new texture
        // given the same name would be taken as bound and never be bound in GL.
        gl.DeleteTextures(1, &texture_);
        // Zeroed names, here and below, make a second release skip the deletions, as when the
        // destructor follows an explicit release.
        texture_ = 0;
    }
    if (depthBuffer_) {
        gl.DeleteRenderbuffers(1, &depthBuffer_);
        depthBuffer_ = 0;
    }
    if (framebuffer_) {
        gl.DeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
    }
    // Blocks until GL has completed all commands so far. It runs even when nothing was deleted, so
    // the first creation waits here as well.
    gl.Finish();
}

Rect GL_Texture::getRect() const { return Rect(0, 0, getWidth(), getHeight()); }

void GL_Texture::readBack(void*, size_t) {
    throw lang::Exception("Texture readback is not supported by OpenGL ES");
}

void GL_Texture::lock(int lockType) {
    if (lockType != LOCK_READ) throw lang::Exception("Only LOCK_READ is supported when locking texture");
    // Locking only sets this flag: no pixels are fetched and GL is not called. Locks are not
    // counted, so one unlock ends any number of them.
    readLocked_ = true;
}

void GL_Texture::unlock() { readLocked_ = false; }

}  // namespace gles2
}  // namespace gr
