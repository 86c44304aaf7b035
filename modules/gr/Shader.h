// A material: techniques of passes to draw with, the parameter values handed to
// their programs, and how geometry drawn with it is ordered.
#pragma once

#include <cstddef>
#include <string>

#include <gr/ContextObject.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr {

class Texture;

class Shader : public ContextObject {
public:
    // The engine's standard parameters; each stands for the uniform of its name.
    enum ParamType {
        PARAM_NONE = 0,
        PARAM_CAMERAP,
        PARAM_WORLDTM,
        PARAM_VIEWTM,
        PARAM_VIEWTMINV,
        PARAM_VIEWPROJTM,
        PARAM_PROJTM,
        PARAM_TOTALTM,
        PARAM_BONEWORLDTM,
        PARAM_TIME,
        PARAM_LIGHTP0,
        PARAM_LIGHTP1,
        PARAM_LIGHTP2,
        PARAM_LIGHTP3,
        PARAM_LIGHTP4,
        PARAM_LIGHTP5,
        PARAM_LIGHTP6,
        PARAM_LIGHTP7,
        PARAM_LIGHTC0,
        PARAM_LIGHTC1,
        PARAM_LIGHTC2,
        PARAM_LIGHTC3,
        PARAM_LIGHTC4,
        PARAM_LIGHTC5,
        PARAM_LIGHTC6,
        PARAM_LIGHTC7,
        PARAM_DT_POSITION,
        PARAM_DT_POSITIONT,
        PARAM_DT_BONEWEIGHTS,
        PARAM_DT_BONEINDICES,
        PARAM_DT_NORMAL,
        PARAM_DT_DIFFUSE,
        PARAM_DT_SPECULAR,
        PARAM_DT_TEX0,
        PARAM_DT_TEX1,
        PARAM_DT_TEX2,
        PARAM_DT_TEX3,
        PARAM_DT_TANGENT,
        PARAM_COUNT
    };

    enum SortMode {
        SORT_NONE = 0,
        SORT_BACKTOFRONT = 1,
        SORT_FRONTTOBACK = 2,
        SORT_INSIDEOUT = 3,
        SORT_OUTSIDEIN = 4
    };

    Shader() : ContextObject(OBJECT_SHADER) {}

    // "NONE" .. "DT_TANGENT"; null for a value outside the table.
    static const char* getParamName(int type);

    // A new material the caller owns.
    virtual Shader* clone() const = 0;
    virtual void setTechnique(const char* name) = 0;
    virtual bool hasTechnique(const char* name) const = 0;

    virtual void setTexture(ParamType type, Texture* texture) = 0;
    virtual void setTexture(const char* name, Texture* texture) = 0;
    virtual void setMatrix(ParamType type, const math::float4x4& m) = 0;
    virtual void setMatrix(const char* name, const math::float4x4& m) = 0;
    virtual void setMatrixArray(ParamType type, const math::float4x4* const* matrices,
                                size_t count) = 0;
    virtual void setVector(ParamType type, const math::float4& v) = 0;
    virtual void setVector(const char* name, const math::float4& v) = 0;
    virtual void setFloat(ParamType type, float v) = 0;
    virtual void setFloat(const char* name, float v) = 0;

    // The stored value, or zero / null when the name was never set.
    virtual Texture* getTexture(const char* name) const = 0;
    virtual math::float4x4 getMatrix(const char* name) const = 0;
    virtual math::float4 getVector(const char* name) const = 0;
    virtual float getFloat(const char* name) const = 0;

    // Returns the pass count of the current technique (0 when none is valid).
    virtual int begin() = 0;
    virtual void beginPass(int pass) = 0;
    virtual void endPass() = 0;
    virtual void end() = 0;

    virtual void setName(const std::string& name) = 0;
    virtual void setSortMode(SortMode mode) = 0;
    virtual int getPriority() const = 0;
    virtual SortMode getSortMode() const = 0;
    virtual bool isValid() const = 0;
    virtual const std::string& getName() const = 0;
};

}  // namespace gr
