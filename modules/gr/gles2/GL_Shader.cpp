// Material parameters, technique selection, properties and the drawing protocol.
#include <gr/gles2/GL_Shader.h>

#include <algorithm>
#include <cstdlib>

#include <gr/GraphicsException.h>
#include <gr/gles2/Effect.h>
#include <gr/gles2/GL_ContextBase.h>
#include <gr/gles2/GL_Pass.h>
#include <lang/Format.h>
#include <lang/Strings.h>

namespace gr {
namespace gles2 {

namespace {

// Stores a material's named parameters and replays them into a GLSL program each time a pass
// starts. The setters write into per-type lists through put, and no uniform changes until
// beginPass walks those lists. The ParamType setters turn the type into a name and, while a sort
// mode is set, also copy the world matrix, bone matrices and camera position into the context's
// sort fields. Drawing runs begin, then beginPass and endPass for each index below the count begin
// returned, then end.
template <class List, class T>
void put(List& list, const char* name, const T& value) {
    if (!name) return;
    for (auto& p : list) {
        if (p.name == name) {
            // Overwriting in place keeps the entry's position in the list, and a texture's
            // position is the unit beginPass binds it to.
            p.value = value;
            return;
        }
    }
    list.push_back({name, value});
}

template <class List>
const typename List::value_type* find(const List& list, const char* name) {
    if (!name) return nullptr;
    for (const auto& p : list)
        if (p.name == name) return &p;
    return nullptr;
}

}  // namespace

GL_Shader::GL_Shader(GL_ContextBase* context, const std::string& name, const std::string& fileName,
                     int flags, const EffectFileReader& reader)
    : context_(context ? context->getLink() : nullptr), name_(name), fileName_(fileName), flags_(flags) {
    // Has to run before the two assignments below, which select technique 0 whatever loading did
    // to the index and the flag. If it throws, no material is constructed.
    loadEffect(context, name, fileName, this, reader);
    currentTechnique_ = 0;
    valid_ = true;
}

// currentPass_ stays null in the copy: the source's pointer leads into the source's own
// techniques, and the copy is not being drawn. Each technique is duplicated, while the texture
// list copies plain pointers to the same textures.
GL_Shader::GL_Shader(const GL_Shader& o)
    : Shader(),
      context_(o.context_),
      name_(o.name_),
      fileName_(o.fileName_),
      flags_(o.flags_),
      sortMode_(o.sortMode_),
      priority_(o.priority_),
      currentTechnique_(o.currentTechnique_),
      valid_(o.valid_),
      floats_(o.floats_),
      vectors_(o.vectors_),
      matrices_(o.matrices_),
      matrixArrays_(o.matrixArrays_),
      textures_(o.textures_) {
    techniques_.reserve(o.techniques_.size());
    for (const lang::Ptr<GL_Technique>& t : o.techniques_) techniques_.push_back(new GL_Technique(*t));
}

GL_Shader::~GL_Shader() = default;

Shader* GL_Shader::clone() const { return new GL_Shader(*this); }

void GL_Shader::clearTechniques() {
    techniques_.clear();
    currentTechnique_ = 0;
    // The pass was reached through a technique just released, so a later endPass must not follow
    // this pointer.
    currentPass_ = nullptr;
    valid_ = false;
}

void GL_Shader::setTechnique(const char* name) {
    const char* wanted = (name && *name) ? name : "Default";
    for (size_t i = 0; i < techniques_.size(); ++i) {
        if (techniques_[i]->getName() == wanted) {
            currentTechnique_ = static_cast<int>(i);
            valid_ = true;
            return;
        }
    }
    // With index -1, begin returns 0 and beginPass does nothing, so an unknown name stops drawing
    // instead of keeping the previous technique.
    currentTechnique_ = -1;
    valid_ = false;
}

bool GL_Shader::hasTechnique(const char* name) const {
    if (!name || !*name) return false;
    for (const lang::Ptr<GL_Technique>& t : techniques_)
        if (t->getName() == name) return true;
    return false;
}

void GL_Shader::setProperty(const std::string& key, const std::string& value) {
    const std::string k = lang::toLower(key);
    if (k == "priority") {
        // The cast keeps the low 8 bits: "300" gives 300 - 256 = 44 and "-1" gives 255. Text that
        // does not start with a number gives 0.
        priority_ = static_cast<uint8_t>(std::strtol(value.c_str(), nullptr, 10));
    } else if (k == "sort") {
        static const char* const WORDS[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};
        const std::string v = lang::toLower(value);
        // The index is cast straight to SortMode, so WORDS must stay in the enum's order.
        // "FrontToBack" is lowered to "fronttoback", matches at i = 2 and becomes the mode with
        // value 2.
        for (int i = 0; i < 5; ++i) {
            if (v == WORDS[i]) {
                sortMode_ = static_cast<SortMode>(i);
                return;
            }
        }
        throw GraphicsException(lang::Format("Unknown sort mode {0}", value));
    } else {
        throw GraphicsException(lang::Format("Unknown property for shader: {0}", key));
    }
}

void GL_Shader::setTexture(ParamType type, Texture* texture) { setTexture(getParamName(type), texture); }

// The list holds a plain pointer and takes no reference, so the texture must stay alive for as
// long as beginPass can still send it.
void GL_Shader::setTexture(const char* name, Texture* texture) { put(textures_, name, texture); }

void GL_Shader::setMatrix(ParamType type, const math::float4x4& m) {
    GL_ContextBase* context = detail::contextOf(context_);
    // The mode is tested at the time of the call, so setSortMode has to come before the matrix for
    // the context to receive it. The parameter itself is stored in either case.
    if (type == PARAM_WORLDTM && sortMode_ != SORT_NONE && context) context->sortWorldMatrix = m;
    setMatrix(getParamName(type), m);
}

void GL_Shader::setMatrix(const char* name, const math::float4x4& m) { put(matrices_, name, m); }

void GL_Shader::setMatrixArray(ParamType type, const math::float4x4* const* matrices, size_t count) {
    GL_ContextBase* context = detail::contextOf(context_);
    if (type == PARAM_BONEWORLDTM && sortMode_ != SORT_NONE && sortMode_ != SORT_INSIDEOUT && context) {
        context->sortBoneMatrices.resize(count);
        for (size_t i = 0; i < count; ++i) context->sortBoneMatrices[i] = *matrices[i];
    }
    setMatrixArray(getParamName(type), matrices, count);
}

void GL_Shader::setMatrixArray(const char* name, const math::float4x4* const* matrices, size_t count) {
    if (!name) return;
    std::vector<math::float4x4> copy;
    // Copies the matrices by value, so the caller's array may change afterwards. With count 0 the
    // pointer is not read and an empty array replaces the earlier one, which beginPass then skips.
    if (count > 0) copy.assign(matrices[0], matrices[0] + count);
    put(matrixArrays_, name, copy);
}

void GL_Shader::setVector(ParamType type, const math::float4& v) {
    GL_ContextBase* context = detail::contextOf(context_);
    if (type == PARAM_CAMERAP && sortMode_ != SORT_NONE && context) context->sortCameraPosition = v;
    setVector(getParamName(type), v);
}

void GL_Shader::setVector(const char* name, const math::float4& v) { put(vectors_, name, v); }

void GL_Shader::setFloat(ParamType type, float v) { setFloat(getParamName(type), v); }

void GL_Shader::setFloat(const char* name, float v) { put(floats_, name, v); }

Texture* GL_Shader::getTexture(const char* name) const {
    const auto* p = find(textures_, name);
    return p ? p->value : nullptr;
}

math::float4x4 GL_Shader::getMatrix(const char* name) const {
    const auto* p = find(matrices_, name);
    return p ? p->value : math::float4x4();
}

math::float4 GL_Shader::getVector(const char* name) const {
    const auto* p = find(vectors_, name);
    return p ? p->value : math::float4();
}

// Returns 0 both for a stored 0 and for an unknown or null name; hasParameter tells the two apart.
float GL_Shader::getFloat(const char* name) const {
    const auto* p = find(floats_, name);
    return p ? p->value : 0.f;
}

bool GL_Shader::hasParameter(const char* name) const {
    return find(floats_, name) || find(vectors_, name) || find(matrices_, name) ||
           find(matrixArrays_, name) || find(textures_, name);
}

int GL_Shader::begin() {
    GL_ContextBase* context = detail::requireContext(context_);
    if (!valid_ || currentTechnique_ < 0 || static_cast<size_t>(currentTechnique_) >= techniques_.size())
        return 0;
    // Geometry batched earlier has to be drawn before this material changes program and uniforms,
    // or it would be drawn with the wrong ones.
    if (context) context->flush();
    return static_cast<int>(techniques_[static_cast<size_t>(currentTechnique_)]->getPassCount());
}

void GL_Shader::beginPass(int pass) {
    if (!valid_ || currentTechnique_ < 0 || static_cast<size_t>(currentTechnique_) >= techniques_.size())
        return;
    GL_Technique* technique = techniques_[static_cast<size_t>(currentTechnique_)].ptr();
    if (pass < 0 || static_cast<size_t>(pass) >= technique->getPassCount()) return;
    currentPass_ = technique->getPass(static_cast<size_t>(pass));
    // Must precede the setters below, which assume the pass's program is already in use.
    currentPass_->begin();
    GL_Shader_Platform* program = currentPass_->getProgram();
    for (const auto& p : floats_) program->setFloat(p.name.c_str(), p.value);
    for (const auto& p : vectors_) program->setVector(p.name.c_str(), p.value);
    for (const auto& p : matrices_) program->setMatrix(p.name.c_str(), p.value);
    // The list index is the texture unit, even for names the program lacks: if only the third
    // texture has a uniform, it is bound to unit 2. setSampler ignores units beyond its limit.
    for (size_t k = 0; k < textures_.size(); ++k)
        program->setSampler(textures_[k].name.c_str(), textures_[k].value, static_cast<int>(k));
    // Comes after the single matrices, so when a matrix and an array share a name, the array's
    // first element is what stays in the uniform.
    for (const auto& p : matrixArrays_)
        if (!p.value.empty()) program->setMatrixArray(p.name.c_str(), p.value.data(), p.value.size());
}

void GL_Shader::endPass() {
    if (currentPass_) currentPass_->end();
    // Makes a second endPass without a beginPass between them do nothing.
    currentPass_ = nullptr;
}

void GL_Shader::end() {}

}  // namespace gles2
}  // namespace gr
