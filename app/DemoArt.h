// Drawing and file helpers of the sample's build-time data writers: an RGBA
// canvas that shapes are rendered into by coverage, PNG and WAV output.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <img/ImageWriter.h>
#include <io/FileOutputStream.h>

namespace demoart {

// An RGBA canvas the shapes are drawn into, each inside its own frame.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba;
    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    // coverage(x, y) in 0..1 of the pixel centre x + 0.5, y + 0.5 relative to the
    // frame; the shape replaces what the frame held.
    template <class Coverage>
    void shape(int left, int top, int w, int h, uint32_t argb, Coverage coverage) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float a = std::min(1.f, std::max(0.f, coverage(x + 0.5f, y + 0.5f)));
                uint8_t* p = &rgba[(static_cast<size_t>(top + y) * width + left + x) * 4];
                p[0] = static_cast<uint8_t>((argb >> 16) & 0xFF);
                p[1] = static_cast<uint8_t>((argb >> 8) & 0xFF);
                p[2] = static_cast<uint8_t>(argb & 0xFF);
                p[3] = static_cast<uint8_t>(std::lround(a * ((argb >> 24) & 0xFF)));
            }
        }
    }
    // An opaque colour over the pixels where inside(x, y) holds, keeping the rest.
    template <class Inside>
    void paint(int left, int top, int w, int h, uint32_t rgb, Inside inside) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!inside(x + 0.5f, y + 0.5f)) continue;
                uint8_t* p = &rgba[(static_cast<size_t>(top + y) * width + left + x) * 4];
                p[0] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
                p[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
                p[2] = static_cast<uint8_t>(rgb & 0xFF);
                p[3] = 255;
            }
        }
    }
};

// Coverage of a rounded rectangle of w x h with corner radius r, one pixel of edge.
inline float roundedRect(float x, float y, float w, float h, float r) {
    const float dx = std::max(std::fabs(x - w / 2) - (w / 2 - r), 0.f);
    const float dy = std::max(std::fabs(y - h / 2) - (h / 2 - r), 0.f);
    return r + 0.5f - std::sqrt(dx * dx + dy * dy);
}

inline void writePNG(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    io::FileOutputStream png(path);
    img::ImageWriter::write(&png, io::FILEFORMAT_PNG, rgba.data(), static_cast<uint32_t>(width),
                            static_cast<uint32_t>(height), img::SurfaceFormat(img::SurfaceFormat::A8B8G8R8));
}

inline void putLE(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM WAV file of the samples (each clamped to -1..1).
inline void writeWav(const std::string& path, const std::vector<float>& samples, int rate) {
    std::string data;
    for (float s : samples) {
        const float c = std::min(1.f, std::max(-1.f, s));
        putLE(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32000.f))), 2);
    }
    std::string wav = "RIFF";
    putLE(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    putLE(wav, 16, 4);
    putLE(wav, 1, 2);
    putLE(wav, 1, 2);
    putLE(wav, static_cast<uint32_t>(rate), 4);
    putLE(wav, static_cast<uint32_t>(rate * 2), 4);
    putLE(wav, 2, 2);
    putLE(wav, 16, 2);
    wav += "data";
    putLE(wav, static_cast<uint32_t>(data.size()), 4);
    std::ofstream out(path, std::ios::binary);
    out << wav + data;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Writes the level sprite sheet (a chunk file and its PNG), the composite file
// of the launch post and the game's sounds below the bundle's data folder.
void writeLevelArt(const std::string& dataFolder);

// The cross-promotion ad's image (a PNG) that the local cloud serves.
void writeCrossPromo(const std::string& path);

}  // namespace demoart
