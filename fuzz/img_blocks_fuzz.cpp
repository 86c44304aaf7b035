// libFuzzer target: DXT, ETC1 and PVRTC decoding of arbitrary blocks at odd
// sizes, into formats with and without padding. Input: type selector, width and
// height bytes, then block data (zero-padded to the size the format needs).
#include <cstdint>
#include <cstring>
#include <vector>

#include <img/SurfaceFormat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    using img::SurfaceFormat;
    static const SurfaceFormat::Type types[] = {
        SurfaceFormat::DXT1, SurfaceFormat::DXT3, SurfaceFormat::DXT5, SurfaceFormat::ETC1_RGB_4BPP,
        SurfaceFormat::RGB_PVRTC_GL_2BPP, SurfaceFormat::RGBA_PVRTC_GL_2BPP, SurfaceFormat::RGB_PVRTC_GL_4BPP,
        SurfaceFormat::RGBA_PVRTC_GL_4BPP};
    const SurfaceFormat src(types[data[0] % 8]);
    const uint32_t w = 1 + data[1] % 70, h = 1 + data[2] % 70;
    std::vector<uint8_t> blocks(src.getMemoryUsage(w, h), 0);
    std::memcpy(blocks.data(), data + 3, size - 3 < blocks.size() ? size - 3 : blocks.size());
    const size_t srcPitch = src.getMemoryUsage(w, 1);
    const SurfaceFormat dsts[] = {SurfaceFormat::A8B8G8R8, SurfaceFormat::R5G6B5, SurfaceFormat::B8G8R8};
    for (const SurfaceFormat& dst : dsts) {
        const size_t pitch = dst.getMemoryUsage(w, 1) + (data[0] >> 3) % 5;
        std::vector<uint8_t> out(pitch * (h - 1) + dst.getMemoryUsage(w, 1));
        dst.copyRect(out.data(), pitch, nullptr, nullptr, src, blocks.data(), srcPitch, nullptr, nullptr, w, h);
    }
    return 0;
}
