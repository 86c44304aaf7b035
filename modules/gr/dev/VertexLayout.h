// The vertex description handed to the immediate drawing device: a stride and a
// list of elements, each an offset, a packed component count and data type, and a
// usage that names the shader attribute.
#pragma once

#include <cstdint>
#include <vector>

namespace gr {
namespace dev {

struct VertexElement {
    // Usages and the attribute each feeds.
    static constexpr uint32_t USAGE_POSITION = 0x10;   // "DT_POSITION"
    static constexpr uint32_t USAGE_TEXCOORD0 = 0x20;  // "DT_TEX0"
    static constexpr uint32_t USAGE_DIFFUSE = 0x30;    // "DT_DIFFUSE"
    // Data types of format bits 4-7.
    enum DataType { TYPE_BYTE = 1, TYPE_UBYTE = 2, TYPE_SHORT = 3, TYPE_USHORT = 4, TYPE_FLOAT = 5 };

    // Makes format from a component count (1..4) and a data type.
    static uint32_t makeFormat(int components, int dataType) {
        return static_cast<uint32_t>((components - 1) & 3) | (static_cast<uint32_t>(dataType & 15) << 4);
    }

    int32_t offset = 0;      // bytes from the start of a vertex
    uint32_t format = 0;     // bits 0-1: components - 1; bits 4-7: data type
    uint32_t usage = 0;
    uint32_t reserved = 0;   // not read
    bool normalized = false;
};

struct VertexLayout {
    int32_t stride = 0;  // bytes from one vertex to the next
    std::vector<VertexElement> elements;
};

}  // namespace dev
}  // namespace gr
