// Sprite batching of a rendering context: consecutive quads (and lines) that share
// an image, a material, a quad type, the scissor rectangle, the alpha factor and
// whether they have texture coordinates and colours are collected in device
// coordinates and drawn through one shared primitive per material pass: quads as
// an indexed quad list (four vertices each), lines as a two-point line list.
// Owned by its context; rendering thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <gr/Context.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr {

class Image;
class Shader;

class RenderBatcher : public lang::Object {
public:
    // Quad types: two-point lines, untextured shape quads, image quads.
    enum QuadType { TYPE_LINE = 0, TYPE_SHAPE = 1, TYPE_IMAGE = 2 };

    // context: the owner, not referenced; it detaches the batcher as it dies, after
    // which add throws gr::GraphicsException and flush only empties the batch.
    explicit RenderBatcher(Context* context);
    // Releases what the batch holds without drawing.
    ~RenderBatcher() override;
    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    Context* getContext() const { return context_; }

    // One quad (types 1 and 2: four corners top left, top right, bottom left,
    // bottom right, in device coordinates) or one line (type 0: two points).
    // texCoords, colours (0..255 per channel) and image may be null; a null
    // material adds nothing. Flushes first when the quad cannot join the batch.
    void add(int type, Shader* material, const math::float3* corners, const math::float2* texCoords,
             const math::float4* colours, Image* image);
    // Draws and empties the pending batch; does nothing while a flush is running.
    // Exceptions of the material or the primitive pass on, with the pass and the
    // material ended, the primitive unlocked and the batch emptied.
    void flush();
    // Empties the pending batch without drawing.
    void clear();
    // Called by the owning context as it dies: empties the batch and forgets it.
    void contextDestroyed();

    // The pending batch's image (null when none).
    Image* getImage() const { return image_.ptr(); }
    Shader* getMaterial() const { return material_.ptr(); }
    int getType() const { return type_; }
    // The pending vertices (four per quad in the corner order of add, two per
    // line); texture coordinates and colours are empty when the batch has none.
    // Colours are four bytes per vertex (red, green, blue, alpha), each the low
    // byte of the channel's value truncated toward zero (0 for NaN and values of
    // 2^63 or more).
    size_t getVertexCount() const { return positions_.size(); }
    const std::vector<math::float3>& getPositions() const { return positions_; }
    const std::vector<math::float2>& getTexCoords() const { return texCoords_; }
    const std::vector<uint8_t>& getColours() const { return colours_; }
    const Context::DrawState& getDrawState() const { return state_; }

private:
    void append(const math::float3* corners, const math::float2* texCoords, const math::float4* colours);
    void draw();

    Context::DrawState state_;
    int type_ = TYPE_SHAPE;
    Context* context_;
    lang::Ptr<Image> image_;
    lang::Ptr<Shader> material_;
    // Emptied, never freed, between batches so that steady drawing allocates nothing.
    std::vector<math::float3> positions_;
    std::vector<math::float2> texCoords_;
    std::vector<uint8_t> colours_;
    bool ready_ = true;
};

}  // namespace gr
