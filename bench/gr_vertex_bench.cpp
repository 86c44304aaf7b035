// Vertex conversion throughput beside a hand-written loop doing the same work in
// the same run (items = vertices), and effect-file parse time of the engine's
// built-in effects (tokenizing, and a full load with GLSL compile on Mesa).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gr/VertexData.h>
#include <gr/gles2/Effect.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/GL_Shader.h>
#include <io/AppFolders.h>

#include "BenchSource.h"

namespace {

constexpr size_t VERTICES = 1 << 16;

// Whole numbers from 0 to 255, so conversion to a byte loses nothing. As 37 is odd, all 256 values
// appear before the pattern repeats; index 7 gives 259 % 256 = 3. The position cases reuse these
// floats.
std::vector<float> colours() {
    std::vector<float> c(VERTICES * 4);
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<float>((i * 37) % 256);
    return c;
}

// Interleaved destination: position float3, colour byte4 (the batcher's layout).
struct Vertex {
    // Twelve bytes, so the colour starts at offset 12 and a vertex takes 16 bytes, the destination
    // stride in every conversion here.
    float position[3];
    uint8_t colour[4];
};

void BM_ConvertColours_Engine(benchmark::State& state) {
    const std::vector<float> src = colours();
    std::vector<Vertex> dst(VERTICES);
    for (auto _ : state) {
        // Writing starts at the first vertex's colour and steps by a whole vertex, leaving the
        // positions untouched. The source stride of 16 is four packed floats.
        gr::convertVertexData(dst[0].colour, sizeof(Vertex), gr::DF_BYTE4, src.data(), 16, gr::DF_FLOAT4, VERTICES);
        // This and the clobber below make the compiler treat the written vertices as used, so it
        // cannot drop the conversion.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}

void BM_ConvertColours_HandLoop(benchmark::State& state) {
    const std::vector<float> src = colours();
    std::vector<Vertex> dst(VERTICES);
    for (auto _ : state) {
        const float* s = src.data();
        // The source advances four floats per vertex. Going through int keeps a value beyond 255
        // defined, as it wraps to its low byte; a direct cast from float to a byte would be
        // undefined there.
        for (size_t i = 0; i < VERTICES; ++i, s += 4)
            for (int c = 0; c < 4; ++c) dst[i].colour[c] = static_cast<uint8_t>(static_cast<int>(s[c]));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}

void BM_ConvertPositions_Engine(benchmark::State& state) {
    const std::vector<float> src = colours();
    std::vector<Vertex> dst(VERTICES);
    for (auto _ : state) {
        // Here the source stride is 12, three packed floats, so only the first 196,608 of the
        // 262,144 source floats are read.
        gr::convertVertexData(dst[0].position, sizeof(Vertex), gr::DF_FLOAT3, src.data(), 12, gr::DF_FLOAT3, VERTICES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}

void BM_ConvertPositions_HandLoop(benchmark::State& state) {
    const std::vector<float> src = colours();
    std::vector<Vertex> dst(VERTICES);
    for (auto _ : state) {
        const float* s = src.data();
        for (size_t i = 0; i < VERTICES; ++i, s += 3) std::memcpy(dst[i].position, s, 12);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * VERTICES));
}

// Both effect cases count their items with a literal 6, which must change with this list.
const char* const EFFECTS[] = {"2d-sprite", "2d-sprite-alpha", "2d-vertexcolor", "2d-vertexcolor-alpha",
                               "2d-sprite-alpha-masked", "2d-desaturate"};

// Each effect case calls this itself, so either one can run alone under a filter.
void useRepositoryBundle() {
    io::setBundlePath(bench::sourceRoot() + "/data/");
}

void BM_TokenizeBuiltInEffects(benchmark::State& state) {
    useRepositoryBundle();
    // The sources are read before the loop, so only tokenizing is timed.
    std::vector<std::string> texts;
    for (const char* e : EFFECTS)
        texts.push_back(gr::gles2::loadEffectSource(std::string("shaders/") + e + ".fx", {}));
    for (auto _ : state) {
        for (const std::string& t : texts) {
            // New vectors for each text, so their allocation and growth are part of the measured
            // time.
            std::vector<std::string> tokens;
            std::vector<uint32_t> lines;
            gr::gles2::tokenizeEffect(t.c_str(), tokens, lines);
            benchmark::DoNotOptimize(tokens.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 6));
}

// A whole material: read, include expansion, tokenize, parse, compile and link.
void BM_LoadBuiltInEffects(benchmark::State& state) {
    useRepositoryBundle();
    // Must exist before the first shader is built, because compiling needs a current GL context.
    // Outside the loop, its costly creation is not timed.
    gr::gles2::EglHeadlessHost host(16, 16);
    for (auto _ : state) {
        for (const char* e : EFFECTS) {
            // The reference ends with each pass, so letting the shader go is timed along with
            // loading it.
            lang::Ptr<gr::gles2::GL_Shader> m =
                new gr::gles2::GL_Shader(nullptr, e, std::string("shaders/") + e + ".fx", 0);
            benchmark::DoNotOptimize(m.ptr());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 6));
}

}  // namespace

BENCHMARK(BM_ConvertColours_Engine);
BENCHMARK(BM_ConvertColours_HandLoop);
BENCHMARK(BM_ConvertPositions_Engine);
BENCHMARK(BM_ConvertPositions_HandLoop);
BENCHMARK(BM_TokenizeBuiltInEffects);
BENCHMARK(BM_LoadBuiltInEffects)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
