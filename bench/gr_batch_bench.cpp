// Sprite submission through gr::Image::draw -> render batcher -> flush on Mesa's
// llvmpipe, beside a hand-written minimal OpenGL ES 2 sprite loop that submits the
// same quads with one draw call per texture. A frame is 2,000 quads: 400 sprites
// from each of 4 sprite sheets and 200 tinted glyphs from each of 2 font pages.
// "Submit" cases time the CPU work up to the last draw call (glFinish is outside
// the timed region, so the rasteriser's work is excluded); "Frame" cases include
// it. Items are quads; the counters give draw calls and GL calls per frame.
//
// The heap is not trimmed during the run. llvmpipe allocates about 2 MB of bin
// data in every frame's draw calls and frees it at glFinish; with glibc's default
// trimming, a loop whose heap happens to end in that space hands it back to the
// kernel and page-faults it in again every frame. Which loop pays depends on where
// earlier allocations left the top of the heap, not on its own code (measured:
// about 1.1 ms per frame on our side, nothing on the peer's). Set
// PLUMORA_BENCH_DEFAULT_HEAP=1 to measure with glibc's defaults instead.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/GL_State.h>
#include <gr/gles2/createContext.h>
#include <io/AppFolders.h>

#include "BenchReport.h"
#include "BenchSource.h"

namespace {

using gr::gles2::gl;

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int SHEETS = 4;
constexpr int PAGES = 2;
constexpr int SPRITES_PER_SHEET = 400;
constexpr int GLYPHS_PER_PAGE = 200;
constexpr int QUADS = SHEETS * SPRITES_PER_SHEET + PAGES * GLYPHS_PER_PAGE;
constexpr int SHEET_SIZE = 64;

struct Quad {
    int texture;  // 0..3 sheets, 4..5 pages
    float x, y, w, h;
    int srcX, srcY, srcW, srcH;
    bool tinted;
};

std::vector<Quad> frameQuads() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> px(0.f, WIDTH - 32.f), py(0.f, HEIGHT - 32.f);
    std::vector<Quad> quads;
    for (int s = 0; s < SHEETS; ++s)
        for (int i = 0; i < SPRITES_PER_SHEET; ++i)
            quads.push_back({s, px(rng), py(rng), 24.f, 24.f, (i % 4) * 16, (i / 4 % 4) * 16, 16, 16, false});
    for (int p = 0; p < PAGES; ++p)
        for (int i = 0; i < GLYPHS_PER_PAGE; ++i)
            quads.push_back({SHEETS + p, 40.f + (i % 50) * 9.f, 100.f + p * 200.f + (i / 50) * 14.f, 8.f, 12.f,
                             (i % 8) * 8, (i / 8 % 5) * 12, 8, 12, true});
    return quads;
}

std::vector<uint8_t> sheetPixels(int seed) {
    std::vector<uint8_t> rgba(SHEET_SIZE * SHEET_SIZE * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 31 + static_cast<size_t>(seed) * 77) & 255);
    return rgba;
}

// One headless GL context for the whole program (contexts are not cheap on Mesa).
struct World {
    gr::gles2::EglHeadlessHost host{WIDTH, HEIGHT};
    lang::Ptr<gr::gles2::GL_Context> context;
    std::vector<lang::Ptr<gr::Image>> images;
    std::vector<Quad> quads = frameQuads();

    World() {
        // The repository's data folder holds the engine's effect files.
        const std::string folder = bench::sourceRoot();
        io::setBundlePath(folder + "/data/");
        context = static_cast<gr::gles2::GL_Context*>(
            gr::gles2::createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0, nullptr, nullptr));
        context->setShaderPath("shaders/");
        for (int t = 0; t < SHEETS + PAGES; ++t) {
            images.push_back(context->createImage(SHEET_SIZE, SHEET_SIZE, 0, img::SurfaceFormat::A8B8G8R8, 0));
            const std::vector<uint8_t> px = sheetPixels(t);
            images.back()->upload(0, 0, px.data(), SHEET_SIZE * 4, 0, SHEET_SIZE, SHEET_SIZE,
                                  img::SurfaceFormat::A8B8G8R8);
        }
    }
    ~World() {
        images.clear();
        context = nullptr;
    }
};

World& world() {
    static std::unique_ptr<World> w(new World);
    return *w;
}

const float TINT[16] = {255, 220, 120, 255, 255, 220, 120, 255, 255, 200, 100, 255, 255, 200, 100, 255};

void submitOurs(World& w) {
    for (const Quad& q : w.quads)
        w.images[static_cast<size_t>(q.texture)]->draw(q.x, q.y, q.w, q.h, q.srcX, q.srcY, q.srcW, q.srcH, nullptr,
                                                       q.tinted ? TINT : nullptr);
    w.context->flush();
}

// The hand-written peer: its own program, one interleaved client array per
// texture, the same device-coordinate transform and culling test, one draw per
// texture.
class PeerLoop {
public:
    PeerLoop() {
        const char* vs =
            "attribute vec3 aPos;\nattribute vec2 aUv;\nattribute vec4 aColour;\n"
            "varying vec2 uv;\nvarying vec4 colour;\n"
            "void main() { uv = aUv; colour = aColour; gl_Position = vec4(aPos, 1.0); }\n";
        const char* fs =
            "precision mediump float;\nuniform sampler2D tex;\nvarying vec2 uv;\nvarying vec4 colour;\n"
            "void main() { gl_FragColor = texture2D(tex, uv) * colour; }\n";
        program_ = gl.CreateProgram();
        gl.AttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        gl.AttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        gl.BindAttribLocation(program_, 0, "aPos");
        gl.BindAttribLocation(program_, 1, "aUv");
        gl.BindAttribLocation(program_, 2, "aColour");
        gl.LinkProgram(program_);
        for (int t = 0; t < SHEETS + PAGES; ++t) {
            GLuint name = 0;
            gl.GenTextures(1, &name);
            gl.BindTexture(GL_TEXTURE_2D, name);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            const std::vector<uint8_t> px = sheetPixels(t);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SHEET_SIZE, SHEET_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            textures_.push_back(name);
        }
        vertices_.reserve(6 * SPRITES_PER_SHEET);
    }

    void submit(const std::vector<Quad>& quads) {
        gl.UseProgram(program_);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.EnableVertexAttribArray(0);
        gl.EnableVertexAttribArray(1);
        gl.EnableVertexAttribArray(2);
        const float kx = 2.f / WIDTH, ky = -2.f / HEIGHT;
        size_t i = 0;
        while (i < quads.size()) {
            const int texture = quads[i].texture;
            vertices_.clear();
            for (; i < quads.size() && quads[i].texture == texture; ++i) {
                const Quad& q = quads[i];
                const float x0 = q.x * kx - 1.f, x1 = (q.x + q.w) * kx - 1.f;
                const float y0 = q.y * ky + 1.f, y1 = (q.y + q.h) * ky + 1.f;
                if (!(x1 >= -1.f && x0 < 1.f && y1 <= 1.f && y0 > -1.f)) continue;
                const float u0 = q.srcX / float(SHEET_SIZE), u1 = (q.srcX + q.srcW) / float(SHEET_SIZE);
                const float v0 = q.srcY / float(SHEET_SIZE), v1 = (q.srcY + q.srcH) / float(SHEET_SIZE);
                const uint8_t c = q.tinted ? 200 : 255;
                const Vertex corner[4] = {{x0, y0, 0.001f, u0, v0, {255, 255, c, 255}},
                                          {x1, y0, 0.001f, u1, v0, {255, 255, c, 255}},
                                          {x0, y1, 0.001f, u0, v1, {255, 255, c, 255}},
                                          {x1, y1, 0.001f, u1, v1, {255, 255, c, 255}}};
                for (int k : {0, 1, 2, 2, 1, 3}) vertices_.push_back(corner[k]);
            }
            gl.BindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(texture)]);
            gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices_[0].x);
            gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices_[0].u);
            gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), vertices_[0].colour);
            gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
        }
        gl.DisableVertexAttribArray(0);
        gl.DisableVertexAttribArray(1);
        gl.DisableVertexAttribArray(2);
    }

    ~PeerLoop() {
        gl.DeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
        gl.DeleteProgram(program_);
        // The engine's state record no longer matches what this loop left bound.
        gr::gles2::GL_State::current = gr::gles2::GL_State();
        gl.Disable(GL_BLEND);
        gl.UseProgram(0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }

private:
    struct Vertex {
        float x, y, z, u, v;
        uint8_t colour[4];
    };
    static GLuint compile(GLenum kind, const char* source) {
        const GLuint s = gl.CreateShader(kind);
        gl.ShaderSource(s, 1, &source, nullptr);
        gl.CompileShader(s);
        return s;
    }
    GLuint program_ = 0;
    std::vector<GLuint> textures_;
    std::vector<Vertex> vertices_;
};

// Counts every call made through the GL table during one frame.
struct CallCounter {
    static long& calls() {
        static long n = 0;
        return n;
    }
    static gr::gles2::GL_Functions& real() {
        static gr::gles2::GL_Functions r;
        return r;
    }
    template <class Frame>
    static long count(Frame frame) {
        real() = gl;
        calls() = 0;
#define PLUMORA_COUNT_CALL(name)                                              \
    gl.name = [](auto... a) -> decltype(real().name(a...)) {                  \
        ++calls();                                                            \
        return real().name(a...);                                             \
    };
        GR_GLES2_FUNCTIONS(PLUMORA_COUNT_CALL)
#undef PLUMORA_COUNT_CALL
        frame();
        gl = real();
        return calls();
    }
};

template <class Frame>
void runFrames(benchmark::State& state, Frame frame, bool includeRaster, unsigned long drawCalls) {
    const long glCalls = CallCounter::count(frame);
    gl.Finish();
    for (auto _ : state) {
        frame();
        if (includeRaster) {
            gl.Finish();
        } else {
            state.PauseTiming();
            gl.Finish();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
    state.counters["draw_calls"] = static_cast<double>(drawCalls);
    state.counters["gl_calls"] = static_cast<double>(glCalls);
}

void BM_Ours(benchmark::State& state, bool includeRaster) {
    World& w = world();
    const unsigned long before = w.context->getStatistics().primitivesDrawn;
    submitOurs(w);
    const unsigned long drawCalls = w.context->getStatistics().primitivesDrawn - before;
    runFrames(state, [&w] { submitOurs(w); }, includeRaster, drawCalls);
}

void BM_Peer(benchmark::State& state, bool includeRaster) {
    World& w = world();
    PeerLoop peer;
    runFrames(state, [&] { peer.submit(w.quads); }, includeRaster, SHEETS + PAGES);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("PLUMORA_BENCH_DEFAULT_HEAP")) mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::RegisterBenchmark("Submit2000Quads/ours", BM_Ours, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Submit2000Quads/peer", BM_Peer, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Frame2000Quads/ours", BM_Ours, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Frame2000Quads/peer", BM_Peer, true)->Unit(benchmark::kMicrosecond);
    const int rc = bench::runAll(argc, argv);
    return rc;
}
