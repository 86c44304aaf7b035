// Shared driver of the image reader fuzz targets: decodes every surface (a few at
// most) into several destination formats and pitches, skipping surfaces too big
// to allocate. Only the engine's own exceptions are expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <img/SurfaceFormat.h>
#include <img/detail/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

namespace imgfuzz {

const size_t kMaxSurfaceBytes = size_t(1) << 20;

// readsOnce: decoders that deliver their single surface once (PNG, JPEG, WebP)
// get one destination format and pitch, chosen by the input's last byte.
template <class Decoder>
void decodeAll(const uint8_t* data, size_t size, bool readsOnce = false) {
    lang::Ptr<io::InputStream> in = new io::ByteArrayInputStream(data, size);
    try {
        Decoder reader(in);
        const img::SurfaceFormat formats[] = {reader.getSurfaceFormat(), img::SurfaceFormat::A8B8G8R8,
                                              img::SurfaceFormat::R5G6B5, img::SurfaceFormat::L8,
                                              img::SurfaceFormat::P8};
        // A grey palette for the nearest-entry search of the P8 destination.
        std::vector<uint8_t> palette(256 * 4);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i / 4);
        const uint32_t surfaces = reader.getSurfaceCount() < 4 ? reader.getSurfaceCount() : 4;
        for (uint32_t s = 0; s < surfaces; ++s) {
            for (size_t k = 0; k < 5; ++k) {
                const uint8_t pick = size ? data[size - 1] : 0;
                if (readsOnce && k != pick % 5) continue;
                const img::SurfaceFormat& f = formats[k];
                for (size_t extra : {size_t(0), size_t(3)}) {
                    if (readsOnce && extra != (pick & 8 ? 3u : 0u)) continue;
                    const size_t row = f.getMemoryUsage(reader.getWidth(s), 1);
                    const size_t pitch = extra && !f.isCompressed() ? row + extra : 0;
                    const size_t bytes = reader.getSurfaceSize(f, s, pitch);
                    // The nearest-entry search costs 256 compares a pixel: keep it small.
                    if (bytes > (f == img::SurfaceFormat::P8 ? kMaxSurfaceBytes / 16 : kMaxSurfaceBytes)) continue;
                    std::vector<uint8_t> out(bytes);
                    try {
                        reader.readSurface(out.data(), out.size(), s, f, pitch, palette.data(),
                                           img::SurfaceFormat::X8B8G8R8);
                    } catch (const lang::Throwable&) {
                        lang::ignoreException();
                    }
                }
            }
        }
    } catch (const lang::Throwable&) {
        lang::ignoreException();
    }
}

}  // namespace imgfuzz
