// Abstract surface with a size and a pixel format.
#pragma once

#include <gr/ContextObject.h>
#include <img/SurfaceFormat.h>

namespace gr {

class BaseTexture : public ContextObject {
public:
    explicit BaseTexture(int objectType) : ContextObject(objectType) {}

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual img::SurfaceFormat getFormat() const = 0;
};

}  // namespace gr
