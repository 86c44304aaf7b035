// Getting the rendered frame out of the OpenGL ES 2 context: as an image file
// (rows read back, flipped to top first and encoded) or copied into an image.
#include <gr/gles2/GL_Context.h>

#include <algorithm>
#include <vector>

#include <gr/RenderBatcher.h>
#include <gr/Texture.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_Image.h>
#include <gr/gles2/GL_Texture.h>
#include <img/ImageWriter.h>
#include <io/FileFormat.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>

namespace gr {
namespace gles2 {

void GL_Context::saveScreenshot(const std::string& fileName) {
    lang::Ptr<io::FileOutputStream> out = new io::FileOutputStream(fileName);
    saveScreenshot(*out, io::getFileFormat(fileName));
}

void GL_Context::saveScreenshot(io::OutputStream& stream, io::FileFormat format) {
    // Quads still waiting in the batcher would otherwise be missing from the picture.
    flush();
    // Negative sizes become 0 before the casts to size_t, which would turn them into huge
    // allocations. An empty frame skips the read but still reaches the writer, with zero
    // dimensions.
    const int w = std::max(getFrameWidth(), 0);
    const int h = std::max(getFrameHeight(), 0);
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> upside(row * static_cast<size_t>(h));
    std::vector<uint8_t> pixels(upside.size());
    if (!upside.empty()) {
        // Rows of four-byte pixels are multiples of 4 at any width (101 pixels take 404 bytes), so
        // this alignment adds no padding and GL's rows match the row size computed above.
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.ReadPixels(viewport_.getLeft(), h - viewport_.getBottom(), w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                      upside.data());
    }
    // OpenGL's first row is the bottom of the screen.
    for (int r = 0; r < h; ++r)
        std::copy_n(upside.data() + static_cast<size_t>(r) * row, row,
                    pixels.data() + static_cast<size_t>(h - 1 - r) * row);
    // R, G, B, A bytes in memory.
    img::ImageWriter::write(&stream, format, pixels.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                            img::SurfaceFormat::A8B8G8R8);
}

// Pending quads are drawn first so that they are part of the copy. The size check covers a passed
// target and a newly made image alike, and comes before any texture is touched.
lang::Ptr<Image> GL_Context::captureScreen(const lang::Ptr<Image>& target) {
    flush();
    const int w = getFrameWidth();
    const int h = getFrameHeight();
    lang::Ptr<Image> image = target;
    if (!image) image = createImage(w, h, 0, img::SurfaceFormat::B8G8R8, 0, true);
    if (image->getWidth() != w || image->getHeight() != h) throw lang::Exception("Wrong size capture target image");
    Texture* texture = image->getTexture();
    const GL_Texture* glTexture = dynamic_cast<const GL_Texture*>(texture);
    const uint32_t name = glTexture ? glTexture->getTextureName() : 0;
    GL_State& c = GL_State::current;
    const uint32_t unit = c.activeTexture - GL_TEXTURE0;
    // Binds on whichever unit is active and updates the record with it, so later binds compare
    // against what GL holds. The range test keeps the index inside textures.
    if (unit < GL_State::TEXTURE_UNITS && c.textures[unit] != name) {
        c.textures[unit] = name;
        gl.BindTexture(GL_TEXTURE_2D, name);
    }
    // Redefines level 0 of the texture from the framebuffer's lower left corner, at the texture's
    // size. Nothing is flipped here, unlike in saveScreenshot: the bottom row of the frame becomes
    // the texture's first row.
    gl.CopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, texture->getWidth(), texture->getHeight(), 0);
    return image;
}

}  // namespace gles2
}  // namespace gr
