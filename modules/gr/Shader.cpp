// Names of the standard material parameters.
#include <gr/Shader.h>

#include <gr/VertexFormat.h>

namespace gr {

namespace {

// The parameters from PARAM_DT_POSITION on are the vertex components, named as
// VertexFormat names them.
static_assert(Shader::PARAM_COUNT - Shader::PARAM_DT_POSITION == DT_COUNT,
              "one vertex-component parameter per vertex component");

const char* const PARAM_NAMES[Shader::PARAM_DT_POSITION] = {
    "NONE",       "CAMERAP",     "WORLDTM", "VIEWTM",  "VIEWTMINV", "VIEWPROJTM", "PROJTM",
    "TOTALTM",    "BONEWORLDTM", "TIME",    "LIGHTP0", "LIGHTP1",   "LIGHTP2",    "LIGHTP3",
    "LIGHTP4",    "LIGHTP5",     "LIGHTP6", "LIGHTP7", "LIGHTC0",   "LIGHTC1",    "LIGHTC2",
    "LIGHTC3",    "LIGHTC4",     "LIGHTC5", "LIGHTC6", "LIGHTC7",
};

}  // namespace

const char* Shader::getParamName(int type) {
    if (type < 0 || type >= PARAM_COUNT) return nullptr;
    if (type >= PARAM_DT_POSITION) return VertexFormat::getComponentName(type - PARAM_DT_POSITION);
    return PARAM_NAMES[type];
}

}  // namespace gr
