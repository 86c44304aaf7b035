// Failures of the rendering interface and its OpenGL ES 2 back end.
#pragma once

#include <lang/Exception.h>

namespace gr {

class GraphicsException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

}  // namespace gr
