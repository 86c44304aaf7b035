// Input and output failures of the io module.
#pragma once

#include <lang/Exception.h>

namespace io {

class IOException : public lang::Exception {
public:
    using lang::Exception::Exception;
};

}  // namespace io
