// Test helper: a memory primitive with the drawing half of the interface left
// empty, its components aligned to 4 bytes.
#pragma once

#include <cstddef>

#include <gr/DIPrimitive.h>

namespace grtest {

class MemoryPrimitive : public gr::DIPrimitive {
public:
    MemoryPrimitive(const gr::VertexFormat& format, size_t vertices, size_t indices) {
        gr::VertexFormat f = format;
        f.setComponentAlignment(4);
        initialize(f, vertices, indices);
    }
    void setShader(gr::Shader*) override {}
    void draw() override {}
    int getPrimitiveType() const override { return PRIM_TRI; }
    gr::Shader* getShader() const override { return nullptr; }
};

}  // namespace grtest
