// Decoding the engine's LZMA container (io::LZMA::decompress, LZMA SDK decoder)
// beside liblzma's lzma_alone_decoder on the same .lzma stream, both writing
// 64 KiB pieces into the same kind of in-memory sink. The fixture is about 20 MB
// of compressed data (half incompressible, half text-like), encoded at start-up
// with liblzma's lzma_alone_encoder.
#include <BenchReport.h>

#include <io/MemoryAliasInputStream.h>
#include <io/LZMA.h>
#include <io/OutputStream.h>

#include <lzma.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t CONTENT_BYTES = 34u << 20;
constexpr size_t PIECE = 64u << 10;
const uint8_t SIGNATURE[9] = {0x89, 0x4C, 0x5A, 0x4D, 0x41, 0x0D, 0x0A, 0x1A, 0x0A};

struct Fixture {
    std::vector<uint8_t> content;
    std::vector<uint8_t> container;  // signature, then the .lzma stream

    Fixture() : content(CONTENT_BYTES) {
        std::mt19937 random(3);
        static const char* const WORDS[] = {"sprite ", "level ", "player ", "score ", "bonus ", "\n", "enemy ", "42 "};
        for (size_t at = 0; at < content.size();) {
            // 64 KiB runs alternate between random bytes and a text of a few words.
            const size_t end = std::min(content.size(), at + (64u << 10));
            const bool noise = (at >> 16) % 2 == 0;
            while (at < end) {
                if (noise) {
                    content[at++] = static_cast<uint8_t>(random());
                } else {
                    const char* w = WORDS[random() % 8];
                    for (; *w && at < end; ++w) content[at++] = static_cast<uint8_t>(*w);
                }
            }
        }
        lzma_options_lzma options;
        if (lzma_lzma_preset(&options, 1)) std::abort();
        lzma_stream strm = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&strm, &options) != LZMA_OK) std::abort();
        container.assign(SIGNATURE, SIGNATURE + 9);
        container.resize(9 + content.size() + content.size() / 8 + (1u << 20));
        strm.next_in = content.data();
        strm.avail_in = content.size();
        strm.next_out = container.data() + 9;
        strm.avail_out = container.size() - 9;
        if (lzma_code(&strm, LZMA_FINISH) != LZMA_STREAM_END) std::abort();
        container.resize(container.size() - strm.avail_out);
        lzma_end(&strm);
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Copies what is written into a buffer of the expected size.
class Sink : public io::OutputStream {
public:
    explicit Sink(size_t capacity) : bytes(capacity) {}
    size_t write(const void* data, size_t n) override {
        if (n > bytes.size() - used) return 0;
        std::memcpy(bytes.data() + used, data, n);
        used += n;
        return n;
    }
    std::string name() override { return "sink"; }
    std::vector<uint8_t> bytes;
    size_t used = 0;
};

void decodeOurs(const Fixture& f, Sink& sink) {
    io::MemoryAliasInputStream in(f.container.data(), f.container.size(), "bench.lzma");
    io::LZMA::decompress(&in, &sink);
}

void decodePeer(const Fixture& f, Sink& sink) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK) std::abort();
    strm.next_in = f.container.data() + 9;
    strm.avail_in = f.container.size() - 9;
    uint8_t piece[PIECE];
    lzma_ret ret;
    do {
        strm.next_out = piece;
        strm.avail_out = PIECE;
        ret = lzma_code(&strm, LZMA_FINISH);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END) std::abort();
        sink.write(piece, PIECE - strm.avail_out);
    } while (ret != LZMA_STREAM_END);
    lzma_end(&strm);
}

void decode(benchmark::State& state, void (*decoder)(const Fixture&, Sink&)) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        Sink sink(f.content.size());
        decoder(f, sink);
        if (sink.used != f.content.size()) state.SkipWithError("short output");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.container.size()));
}

// Both decoders must reproduce the content before anything is timed.
const bool checked = [] {
    const Fixture& f = fixture();
    Sink a(f.content.size()), b(f.content.size());
    decodeOurs(f, a);
    decodePeer(f, b);
    if (a.bytes != f.content || b.bytes != f.content) {
        std::fprintf(stderr, "LZMA decoders disagree with the content\n");
        std::abort();
    }
    std::printf("lzma fixture: %zu bytes of container, %zu bytes of content\n", f.container.size(),
                f.content.size());
    return true;
}();

}  // namespace

BENCHMARK_CAPTURE(decode, ours, decodeOurs)->Name("LzmaContainerDecode/ours");
BENCHMARK_CAPTURE(decode, peer, decodePeer)->Name("LzmaContainerDecode/peer");

PLUMORA_BENCH_MAIN()
