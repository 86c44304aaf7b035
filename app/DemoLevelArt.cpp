// The level's generated data: one sprite sheet of blocks, ball, trail, particle
// and launch post shapes (images/hd/blocks.png with its chunk file blocks.dat),
// the launch post as a composite of three of them (images/hd/sling.dat) and
// the game's sounds (audio/*.wav). Sprite sizes are the blocks' sizes in metres
// times 20, the pixels per metre the levels are drawn at.
#include "DemoArt.h"

#include <cstring>
#include <sys/stat.h>

namespace demoart {
namespace {

// Big-endian fields of the engine's chunk files.
struct Chunks {
    std::string data;
    // Most significant byte first: 258 goes out as 00 00 01 02.
    Chunks& u32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) data.push_back(static_cast<char>((v >> s) & 0xFF));
        return *this;
    }
    // Takes an int so that negative offsets work: -56 becomes FF C8. String lengths and counts
    // pass through here too, so anything above 32767 throws instead of wrapping.
    Chunks& i16(int v) {
        if (v < -32768 || v > 32767) throw std::runtime_error("value out of a chunk file's 16-bit range");
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
        data.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    // The float's bit pattern goes through u32() to get the same byte order; 1.f becomes 3F 80 00
    // 00.
    Chunks& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Chunks& boolean(bool v) {
        data.push_back(v ? 1 : 0);
        return *this;
    }
    Chunks& str(const std::string& s) {
        i16(static_cast<int>(s.size()));
        data += s;
        return *this;
    }
    // The size counts the body alone, without the 8 bytes of id and size. Exactly four characters
    // are copied, so id must hold at least four.
    Chunks& chunk(const char* id, const std::string& body) {
        data.append(id, 4);
        u32(static_cast<uint32_t>(body.size()));
        data += body;
        return *this;
    }
};

void writeChunkFile(const std::string& path, const char* magic, const std::string& chunks) {
    Chunks file;
    file.data.append(magic, 4);
    file.u32(static_cast<uint32_t>(chunks.size()));
    file.data += chunks;
    std::ofstream out(path, std::ios::binary);
    out << file.data;
    if (!out) throw std::runtime_error("cannot write " + path);
}

struct SpriteFrame {
    const char* name;
    int x, y, w, h, pivotX, pivotY;
};

// Pivots at the centre but for the launch post's parts, which stand on theirs.
const SpriteFrame SPRITES[] = {
    {"WOOD_POST", 0, 0, 10, 80, 5, 40},        {"STONE_CUBE", 12, 0, 40, 40, 20, 20},
    {"STONE_SLAB", 54, 0, 80, 20, 40, 10},     {"WOOD_CRATE", 136, 0, 30, 30, 15, 15},
    {"BALL_RED", 168, 0, 24, 24, 12, 12},      {"TRAIL_WHITE_1", 194, 0, 8, 8, 4, 4},
    {"TRAIL_WHITE_2", 204, 0, 6, 6, 3, 3},     {"TRAIL_WHITE_3", 212, 0, 4, 4, 2, 2},
    {"VORN_SPECIAL", 218, 0, 16, 16, 8, 8},    {"PARTICLE_WOOD", 236, 0, 8, 8, 4, 4},
    {"PARTICLE_STONE", 246, 0, 8, 8, 4, 4},    {"PARTICLE_SPARK", 256, 0, 10, 10, 5, 5},
    {"GOAL_MARK", 268, 0, 20, 20, 10, 10},     {"SLING_POST", 290, 0, 12, 60, 6, 60},
    {"SLING_FORK", 304, 0, 10, 30, 5, 30},     {"WOOD_BEAM", 0, 82, 120, 10, 60, 5},
};

// Linear search by name. The reference points into the static table, so callers may keep it; an
// unknown name throws.
const SpriteFrame& frame(const char* name) {
    for (const SpriteFrame& f : SPRITES)
        if (std::string(f.name) == name) return f;
    throw std::runtime_error(std::string("no frame ") + name);
}

// Coverage is 0.5 on the radius, 1 half a pixel inside it and 0 half a pixel outside. Values
// beyond 0..1 are left for Canvas::shape to clamp.
float circle(float x, float y, float cx, float cy, float r) { return r + 0.5f - std::hypot(x - cx, y - cy); }

// Wood: a plank colour inside a darker rim, with grain lines along the long side.
void wood(Canvas& c, const SpriteFrame& f, uint32_t face) {
    // The rim colour fills the whole frame first; the face, inset by one pixel on each side,
    // leaves a border of it.
    c.shape(f.x, f.y, f.w, f.h, 0xFF7A4A24, [](float, float) { return 1.f; });
    c.paint(f.x + 1, f.y + 1, f.w - 2, f.h - 2, face, [](float, float) { return true; });
    const bool tall = f.h > f.w;
    c.paint(f.x + 1, f.y + 1, f.w - 2, f.h - 2, 0xB0763C, [&](float x, float y) {
        // Here along is the coordinate across the grain, compared with the middle of the face.
        // WOOD_POST has a face 8 wide, so the pixel centres 3.5 and 4.5 lie within 0.6 of 4 and
        // the line is two pixels wide. A square frame counts as wide and gets a horizontal line.
        const float along = tall ? x : y, across = tall ? f.w - 2.f : f.h - 2.f;
        return across >= 6 && std::fabs(along - across / 2) < 0.6f;
    });
}

void writeSheet(const std::string& folder) {
    Canvas c(512, 128);
    wood(c, frame("WOOD_POST"), 0xC68642);
    wood(c, frame("WOOD_BEAM"), 0xC68642);
    const SpriteFrame& crate = frame("WOOD_CRATE");
    wood(c, crate, 0xD9A066);
    // Two diagonal braces. At pixel centres x - y and x + y are whole numbers, so the limit of 1.2
    // admits -1, 0 and 1. They must follow wood(), which would overwrite them.
    c.paint(crate.x + 1, crate.y + 1, crate.w - 2, crate.h - 2, 0x8B5A2B, [&](float x, float y) {
        return std::fabs(x - y) < 1.2f || std::fabs(x + y - (crate.w - 2)) < 1.2f;
    });
    // Stone shows the pattern texture through its shape: the mask is white.
    for (const char* name : {"STONE_CUBE", "STONE_SLAB"}) {
        const SpriteFrame& f = frame(name);
        c.shape(f.x, f.y, f.w, f.h, 0xFFFFFFFF, [&](float x, float y) { return roundedRect(x, y, f.w, f.h, 4); });
    }
    const SpriteFrame& ball = frame("BALL_RED");
    c.shape(ball.x, ball.y, ball.w, ball.h, 0xFFE63946, [](float x, float y) { return circle(x, y, 12, 12, 11.5f); });
    // paint() sets full alpha, so the highlight has to stay within the ball: it reaches about 5.7
    // + 3 = 8.7 from the centre, inside the radius of 11.5.
    c.paint(ball.x, ball.y, ball.w, ball.h, 0xF4A6AD, [](float x, float y) { return std::hypot(x - 8, y - 8) < 3; });
    for (const char* name : {"TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3"}) {
        const SpriteFrame& f = frame(name);
        // Coverage scales the alpha E6, so the dot's inside reaches 230, not 255. The radius ends
        // half a pixel short of the frame to leave room for the soft edge.
        c.shape(f.x, f.y, f.w, f.h, 0xE6FFFFFF, [&](float x, float y) { return circle(x, y, f.w / 2.f, f.h / 2.f, f.w / 2.f - 0.5f); });
    }
    const SpriteFrame& puff = frame("VORN_SPECIAL");
    c.shape(puff.x, puff.y, puff.w, puff.h, 0xB0FFFFFF, [](float x, float y) { return circle(x, y, 8, 8, 7); });
    c.shape(frame("PARTICLE_WOOD").x, 0, 8, 8, 0xFFB0763C, [](float x, float y) { return roundedRect(x, y, 8, 6, 1); });
    c.shape(frame("PARTICLE_STONE").x, 0, 8, 8, 0xFF9A8C98, [](float x, float y) { return circle(x, y, 4, 4, 3.5f); });
    const SpriteFrame& spark = frame("PARTICLE_SPARK");
    c.shape(spark.x, spark.y, spark.w, spark.h, 0xFFFFE066, [](float x, float y) {
        // Gives a plus with arms two pixels wide: beside an axis the smaller distance is 0.5 and
        // coverage 0.75, while at 1.5 it is already negative. The last term cuts the tips, where
        // 0.5 + 4.5 is not below 5.
        const float dx = std::fabs(x - 5), dy = std::fabs(y - 5);
        return 1.5f - std::min(dx, dy) * 1.5f + (dx + dy < 5 ? 0.f : -2.f);
    });
    const SpriteFrame& goal = frame("GOAL_MARK");
    c.shape(goal.x, goal.y, goal.w, goal.h, 0xFFFFD166, [](float x, float y) {
        const float r = std::hypot(x - 10, y - 10);
        return r < 4 ? 1.f : (r > 6.5f && r < 9.5f ? 1.f : 0.f);
    });
    wood(c, frame("SLING_POST"), 0x8D5524);
    wood(c, frame("SLING_FORK"), 0x8D5524);
    writePNG(folder + "/blocks.png", c.rgba, c.width, c.height);

    Chunks sprt;
    // The count comes from the table, so a new row in SPRITES reaches the file without a change
    // here.
    sprt.i16(1).str("blocks.png").i16(static_cast<int>(sizeof SPRITES / sizeof SPRITES[0]));
    for (const SpriteFrame& f : SPRITES) sprt.str(f.name).i16(f.x).i16(f.y).i16(f.w).i16(f.h).i16(f.pivotX).i16(f.pivotY);
    writeChunkFile(folder + "/blocks.dat", "VX4T", Chunks().chunk("SPRT", sprt.data).data);
}

// The launch post: an upright post with two forks on its top, the left one
// turned outwards, the right one its mirror image.
void writeSling(const std::string& folder) {
    struct Part {
        const char* sprite;
        const char* id;
        int x, y;
        float angle;
        bool flipX;
    };
    const Part parts[] = {{"SLING_POST", "post", 0, 0, 0.f, false},
                          {"SLING_FORK", "left", -4, -56, -25.f, false},
                          {"SLING_FORK", "right", 4, -56, 25.f, true}};
    Chunks comp;
    // The 3 is the number of entries in parts, written by hand; change both together.
    comp.i16(1).i16(1).str("SLING").i16(3);
    for (const Part& p : parts)
        comp.str(p.sprite).str(p.id).i16(p.x).i16(p.y).f32(1.f).f32(1.f).f32(p.angle).boolean(p.flipX).boolean(false);
    writeChunkFile(folder + "/sling.dat", "WXEL", Chunks().chunk("COMP", comp.data).data);
}

// --- sounds, 22050 Hz mono
const int RATE = 22050;

struct Noise {
    uint32_t state = 0x2545F491u;
    float next() {
        // A linear congruential step modulo 2^32. The seed is fixed, so each new Noise repeats the
        // same sequence and the sounds come out alike on every run.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits vary better than the low ones and fit a float exactly; dividing by
        // 2^23 maps them to -1 up to just below 1.
        return static_cast<float>(state >> 8) / 8388608.f - 1.f;
    }
};

std::vector<float> tone(float seconds, float fromHz, float toHz, float level, float decay) {
    std::vector<float> out;
    const int n = static_cast<int>(seconds * RATE);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / n;
        // Adding up the phase step by step keeps the wave continuous while the pitch glides from
        // fromHz to toHz.
        phase += 6.283185307 * (fromHz + (toHz - fromHz) * t) / RATE;
        // Fades 200 samples, about 9 ms, at both ends so that tones start and stop without a
        // click. The decay below runs over t, thus over the whole length: a decay of 3 leaves
        // about 5 % at the end, however long the tone.
        const float fade = std::min(1.f, std::min(i, n - i) / 200.f);
        out.push_back(level * fade * std::exp(-decay * t) * static_cast<float>(std::sin(phase)));
    }
    return out;
}

// Adds to the samples in place. The noise starts at full level for a sharp attack and is faded
// only at the end.
void mixNoise(std::vector<float>& s, float level, float decay) {
    Noise noise;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / s.size();
        s[i] += level * std::exp(-decay * t) * noise.next() * std::min(1.f, (s.size() - i) / 200.f);
    }
}

std::vector<float> notes(const std::vector<float>& hz, float each, float level) {
    std::vector<float> out;
    for (float f : hz) {
        const std::vector<float> n = tone(each, f, f, level, 3.f);
        out.insert(out.end(), n.begin(), n.end());
    }
    return out;
}

void writeSounds(const std::string& folder) {
    std::vector<float> hit = tone(0.15f, 180, 90, 0.6f, 6.f);
    mixNoise(hit, 0.15f, 10.f);
    writeWav(folder + "/hit.wav", hit, RATE);
    std::vector<float> crack = tone(0.3f, 420, 160, 0.25f, 5.f);
    mixNoise(crack, 0.5f, 7.f);
    writeWav(folder + "/break.wav", crack, RATE);
    std::vector<float> whoosh = tone(0.25f, 200, 700, 0.2f, 2.f);
    mixNoise(whoosh, 0.12f, 1.f);
    writeWav(folder + "/launch.wav", whoosh, RATE);
    writeWav(folder + "/win.wav", notes({523.3f, 659.3f, 784.f, 1046.5f}, 0.14f, 0.4f), RATE);
    writeWav(folder + "/lose.wav", notes({392.f, 329.6f, 261.6f}, 0.22f, 0.4f), RATE);
    // Four bars of a quiet loop: a bass note and a melody note per half second.
    const float bass[] = {130.8f, 110.f, 87.3f, 98.f};
    const float melody[] = {523.3f, 659.3f, 587.3f, 784.f, 440.f, 523.3f, 392.f, 493.9f};
    std::vector<float> music;
    // Each pass adds half a second, 4 s in all; i / 2 holds a bass note for two melody notes. Both
    // tones have the same duration and so the same length, which the shared index k relies on.
    for (int i = 0; i < 8; ++i) {
        const std::vector<float> b = tone(0.5f, bass[i / 2], bass[i / 2], 0.18f, 1.f);
        const std::vector<float> m = tone(0.5f, melody[i], melody[i], 0.12f, 2.5f);
        for (size_t k = 0; k < b.size(); ++k) music.push_back(b[k] + m[k]);
    }
    writeWav(folder + "/music.wav", music, RATE);
}

}  // namespace

void writeLevelArt(const std::string& dataFolder) {
    const std::string images = dataFolder + "/images/hd";
    // Creates only the last folder, so images and audio must already exist below dataFolder. The
    // result is ignored, which lets a repeated run reuse the folder.
    mkdir(images.c_str(), 0755);
    writeSheet(images);
    writeSling(images);
    writeSounds(dataFolder + "/audio");
}

}  // namespace demoart
