// OpenGL ES 2 material: the techniques of an effect file, the parameters handed to
// their programs at beginPass, and the sort mode and priority the context orders
// geometry by. Reaches its context through the context's link: once the context is
// gone the material keeps its parameters, but begin throws gr::GraphicsException.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gr/Shader.h>
#include <gr/gles2/EffectSource.h>
#include <gr/gles2/GL_Technique.h>
#include <gr/gles2/detail/ContextLink.h>
#include <lang/Ptr.h>

namespace gr {
namespace gles2 {

class GL_ContextBase;
class GL_Pass;

class GL_Shader : public Shader {
public:
    // Loads fileName (a bundle path) with loadEffect; technique 0 is then selected.
    // context may be null (no batcher flush, no sorting data).
    GL_Shader(GL_ContextBase* context, const std::string& name, const std::string& fileName,
              int flags, const EffectFileReader& reader = readBundleText);
    ~GL_Shader() override;

    Shader* clone() const override;
    // Null or empty selects "Default"; an unknown name leaves no technique.
    void setTechnique(const char* name) override;
    bool hasTechnique(const char* name) const override;

    void setTexture(ParamType type, Texture* texture) override;
    void setTexture(const char* name, Texture* texture) override;
    void setMatrix(ParamType type, const math::float4x4& m) override;
    void setMatrix(const char* name, const math::float4x4& m) override;
    void setMatrixArray(ParamType type, const math::float4x4* const* matrices, size_t count) override;
    // count consecutive matrices starting at *matrices.
    void setMatrixArray(const char* name, const math::float4x4* const* matrices, size_t count);
    void setVector(ParamType type, const math::float4& v) override;
    void setVector(const char* name, const math::float4& v) override;
    void setFloat(ParamType type, float v) override;
    void setFloat(const char* name, float v) override;

    Texture* getTexture(const char* name) const override;
    math::float4x4 getMatrix(const char* name) const override;
    math::float4 getVector(const char* name) const override;
    float getFloat(const char* name) const override;

    int begin() override;
    // Out-of-range passes are ignored.
    void beginPass(int pass) override;
    void endPass() override;
    void end() override;

    void setName(const std::string& name) override { name_ = name; }
    void setSortMode(SortMode mode) override { sortMode_ = mode; }
    int getPriority() const override { return priority_; }
    SortMode getSortMode() const override { return sortMode_; }
    bool isValid() const override { return valid_; }
    const std::string& getName() const override { return name_; }

    void addTechnique(const lang::Ptr<GL_Technique>& technique) { techniques_.push_back(technique); }
    // Releases every technique; technique 0 selected, not valid.
    void clearTechniques();
    void setFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& getFileName() const { return fileName_; }
    // "priority" (base-10, kept in 8 bits) or "sort" (a sort-mode word); both
    // compared in lower case. Others throw gr::GraphicsException.
    void setProperty(const std::string& key, const std::string& value);
    // No range check: callers pass a valid index.
    GL_Technique* getTechnique(size_t index) const { return techniques_[index].ptr(); }
    size_t getTechniqueCount() const { return techniques_.size(); }
    int getCurrentTechnique() const { return currentTechnique_; }
    GL_Pass* getCurrentPass() const { return currentPass_; }
    int getFlags() const { return flags_; }
    // Whether any of the five parameter lists holds name.
    bool hasParameter(const char* name) const;

private:
    template <class T>
    struct Param {
        std::string name;
        T value;
    };

    GL_Shader(const GL_Shader& other);

    lang::Ptr<detail::ContextLink> context_;
    std::vector<lang::Ptr<GL_Technique>> techniques_;
    std::string name_;
    std::string fileName_;
    int32_t flags_;
    SortMode sortMode_ = SORT_NONE;
    uint8_t priority_ = 0;
    int currentTechnique_ = 0;
    GL_Pass* currentPass_ = nullptr;
    bool valid_ = false;
    std::vector<Param<float>> floats_;
    std::vector<Param<math::float4>> vectors_;
    std::vector<Param<math::float4x4>> matrices_;
    std::vector<Param<std::vector<math::float4x4>>> matrixArrays_;
    std::vector<Param<Texture*>> textures_;
};

}  // namespace gles2
}  // namespace gr
