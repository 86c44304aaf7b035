// The end-to-end test's pixel checker: prints "WIDTHxHEIGHT" of a PNG, then, for
// each "X,Y=RRGGBB" argument (pixels from the top left), the pixel there and
// whether each channel is within TOLERANCE of the expected colour (the surface may
// have fewer bits per channel than 8). Exit 0 when all match, 1 otherwise.
//   plumora_png_probe FILE.png TOLERANCE [X,Y=RRGGBB...]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include <img/ImageReader.h>
#include <io/FileInputStream.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.png TOLERANCE [X,Y=RRGGBB...]\n", argv[0]);
        return 2;
    }
    try {
        img::ImageReader reader(new io::FileInputStream(argv[1]), io::FILEFORMAT_PNG);
        const uint32_t w = reader.getWidth(), h = reader.getHeight();
        const int tolerance = std::atoi(argv[2]);
        const img::SurfaceFormat format(img::SurfaceFormat::A8B8G8R8);
        std::vector<uint8_t> rgba(reader.getSurfaceSize(format));
        reader.readSurface(rgba.data(), rgba.size(), format);
        std::printf("%ux%u\n", w, h);
        bool all = true;
        for (int i = 3; i < argc; ++i) {
            unsigned x = 0, y = 0, expected = 0;
            if (std::sscanf(argv[i], "%u,%u=%x", &x, &y, &expected) != 3 || x >= w || y >= h) {
                std::fprintf(stderr, "%s: bad point %s\n", argv[0], argv[i]);
                return 2;
            }
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            bool match = true;
            for (int c = 0; c < 3; ++c) {
                const int want = static_cast<int>((expected >> (16 - 8 * c)) & 0xFF);
                if (std::abs(p[c] - want) > tolerance) match = false;
            }
            all = all && match;
            std::printf("%u,%u %02x%02x%02x %s\n", x, y, p[0], p[1], p[2], match ? "ok" : "MISMATCH");
        }
        return all ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 2;
    }
}
