// Batch-break rules, vertex lists and the flush through a shared primitive.
#include <gr/RenderBatcher.h>

#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/VertexData.h>
#include <gr/VertexFormat.h>

namespace gr {

namespace {

// The technique of a material that gives the same pixels as "Default" at alpha
// factor 1 and colour saturation 1, with less work per fragment.
constexpr const char* PLAIN_TECHNIQUE = "Plain";
// The same for geometry without colours (drawn in opaque white): it gives the
// pixels of "Plain" without passing a colour from vertex to fragment.
constexpr const char* UNTINTED_TECHNIQUE = "PlainUntinted";

template <class T>
void appendCorners(std::vector<T>& list, const T* corners, size_t n) {
    const size_t at = list.size();
    // Grown (geometrically) by resize, then written in place through a pointer:
    // the element stores go straight into the list, with one size check for all.
    list.resize(at + n);
    T* out = list.data() + at;
    for (size_t k = 0; k < n; ++k) out[k] = corners[k];
}

}  // namespace

RenderBatcher::RenderBatcher(Context* context) : context_(context) {}

RenderBatcher::~RenderBatcher() { clear(); }

void RenderBatcher::add(int type, Shader* material, const math::float3* corners,
                        const math::float2* texCoords, const math::float4* colours, Image* image) {
    if (!material || !corners) return;
    if (!context_) throw GraphicsException("Graphics object used after its context was destroyed");
    if (type == TYPE_IMAGE) ++context_->getStatistics().quadsBatched;
    const Context::DrawState& state = context_->getDrawState();
    if (!positions_.empty()) {
        const bool joins = image == image_.ptr() && material == material_.ptr() && type == type_ &&
                           state.scissorRect == state_.scissorRect &&
                           state.alphaFactor == state_.alphaFactor &&
                           (colours != nullptr) == !colours_.empty() &&
                           (texCoords != nullptr) == !texCoords_.empty();
        if (!joins) flush();
    }
    if (positions_.empty()) {
        type_ = type;
        material_ = material;
        image_ = image;
        state_ = context_->getDrawState();
    }
    append(corners, texCoords, colours);
}

void RenderBatcher::append(const math::float3* corners, const math::float2* texCoords,
                           const math::float4* colours) {
    const size_t n = type_ == TYPE_LINE ? 2 : 4;
    appendCorners(positions_, corners, n);
    if (texCoords) appendCorners(texCoords_, texCoords, n);
    if (colours) {
        const size_t at = colours_.size();
        colours_.resize(at + 4 * n);
        convertVertexData(colours_.data() + at, 4, DF_BYTE4, colours, sizeof(math::float4), DF_FLOAT4, n);
    }
}

void RenderBatcher::flush() {
    // Beginning the material below flushes the batcher again: that inner call
    // returns here at once.
    if (!ready_) return;
    if (!image_ && !material_) return;
    if (!context_ || positions_.empty()) {
        clear();
        return;
    }
    if (type_ == TYPE_IMAGE) ++context_->getStatistics().batchesFlushed;
    ready_ = false;
    try {
        draw();
    } catch (...) {
        clear();
        ready_ = true;
        throw;
    }
    clear();
    ready_ = true;
}

void RenderBatcher::draw() {
    VertexFormat format;
    format.setPositionFormat(DF_FLOAT3);
    if (!texCoords_.empty()) format.addTextureCoordinateFormat(DF_FLOAT2);
    if (!colours_.empty())
        format.setDiffuseFormat(DF_BYTE4);

    const size_t count = positions_.size();
    Primitive* primitive = context_->getSharedPrimitive(
        type_ == TYPE_LINE ? Primitive::PRIM_LINE : Primitive::PRIM_QUAD, format, count, 0);
    {
        ContextObject::ScopedLock lock(primitive, ContextObject::LOCK_WRITE);
        primitive->setVertexData(DT_POSITION, 0, positions_.data(), DF_FLOAT3, count);
        if (!texCoords_.empty())
            primitive->setVertexData(DT_TEX0, 0, texCoords_.data(), DF_FLOAT2, texCoords_.size());
        if (!colours_.empty())
            primitive->setVertexData(DT_DIFFUSE, 0, colours_.data(), DF_BYTE4, count);
        primitive->setFirstVertex(0);
        primitive->setVertexEnd(count);
    }

    context_->setScissorRect(state_.scissorRect);
    Shader* material = material_.ptr();
    material->setFloat("ALPHA_FACTOR", state_.alphaFactor);
    material->setFloat("COLOR_SATURATION", state_.colorSaturation);
    if (image_) material->setTexture("BASEMAP", image_->getTexture());
    // A material with a "Plain" technique (the built-in sprite effects) draws with
    // it while the batch neither fades nor desaturates, and with "Default" else;
    // with "PlainUntinted" instead, where it has one, while the batch has no colours.
    if (material->hasTechnique(PLAIN_TECHNIQUE)) {
        const char* technique = nullptr;
        if (state_.alphaFactor == 1.f && state_.colorSaturation == 1.f)
            technique = colours_.empty() && material->hasTechnique(UNTINTED_TECHNIQUE) ? UNTINTED_TECHNIQUE
                                                                                        : PLAIN_TECHNIQUE;
        material->setTechnique(technique);
    }
    primitive->setShader(material);

    const int passes = material->begin();
    const math::float4x4& view = context_->getView();
    const math::float4x4& projection = context_->getProjection();
    material->setMatrix(Shader::PARAM_WORLDTM, state_.worldMatrix);
    material->setMatrix(Shader::PARAM_VIEWTM, view);
    material->setMatrix(Shader::PARAM_PROJTM, projection);
    material->setMatrix(Shader::PARAM_TOTALTM, projection * view * state_.worldMatrix);
    try {
        for (int pass = 0; pass < passes; ++pass) {
            try {
                material->beginPass(pass);
                primitive->draw();
            } catch (...) {
                material->endPass();
                throw;
            }
            material->endPass();
        }
    } catch (...) {
        material->end();
        throw;
    }
    material->end();
}

void RenderBatcher::contextDestroyed() {
    clear();
    context_ = nullptr;
}

void RenderBatcher::clear() {
    positions_.clear();
    texCoords_.clear();
    colours_.clear();
    // Moved out first: releasing the last reference to an image runs its
    // destructor, which asks this batcher for its image.
    lang::Ptr<Image> image = std::move(image_);
    lang::Ptr<Shader> material = std::move(material_);
}

}  // namespace gr
