// The game toolkit's loaders and composite drawing beside peers doing the same work:
// - a chunk-file sheet of 4,096 sprites through SheetLoaderDAT beside a hand-written
//   reader of the same bytes making the same sprites;
// - the same atlas as JSON through SheetLoaderJSON beside a RapidJSON DOM walk
//   making the same sprites, and the two parses alone (the parse's share);
// - 2,000 composites of 5 parts a frame through CompoSprite::draw beside
//   Image::drawQuad of the same 10,000 precomputed quads on the headless OpenGL ES 2
//   context; submission only (the batcher's final flush is outside the timing).
// The loader pairs use the tests' recording context, so no image is decoded.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <game/ChunkReader.h>
#include <game/CompoSprite.h>
#include <game/SheetLoaderDAT.h>
#include <game/SheetLoaderJSON.h>
#include <game/SpriteSheet.h>
#include <game/test/FixtureWriter.h>
#include <game/test/RecordingContext.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/GL_Functions.h>
#include <gr/gles2/createContext.h>
#include <io/AppFolders.h>
#include <io/ByteArrayInputStream.h>
#include <util/JSON.h>

#include <rapidjson/document.h>

#include "BenchReport.h"
#include "BenchSource.h"

namespace {

// Times two sheet loaders, a JSON parse and composite drawing, each beside a peer that reaches the
// same result by a shorter route. One generated list of frames is written out both as chunk bytes
// and as JSON text, which a static Loaders object keeps for all the loading cases. The drawing
// pair uses a separate static Scene with a real GL context, built only when one of its cases first
// runs. Loading cases check the sprite count on every pass and empty the context's record of
// created images, which would otherwise grow with each load.
constexpr int SPRITES = 4096;

// One atlas entry, from which both file formats are written. The pivot is in whole pixels here;
// the JSON text adds a fraction to it.
struct Frame {
    std::string name;
    int x, y, w, h, px, py;
};

// The fixed seed makes every call return the same list, so the chunk bytes and the JSON text,
// which call this separately, describe the same atlas.
std::vector<Frame> frames() {
    std::mt19937 random(77);
    std::vector<Frame> out;
    for (int i = 0; i < SPRITES; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "sprite_%04d", i);
        // Sizes run from 4 to 63, so each sprite fits its own 64-pixel cell.
        const int w = 4 + static_cast<int>(random() % 60), h = 4 + static_cast<int>(random() % 60);
        // 64 cells to a row and 64 rows make up the 4,096 sprites: number 130 is at (128, 128).
        // The largest coordinate, 4032, fits the 16-bit fields of the chunk file. Pivots round
        // down, so a width of 5 gives 2.
        out.push_back({name, (i % 64) * 64, (i / 64) * 64, w, h, w / 2, h / 2});
    }
    return out;
}

std::string datBytes() {
    std::vector<gametest::SpriteRecord> records;
    for (const Frame& f : frames()) records.push_back({f.name, f.x, f.y, f.w, f.h, f.px, f.py});
    return gametest::chunkFile("VX4T", {gametest::sprtChunk("atlas.png", records)});
}

std::string jsonText() {
    std::string s = "{\"frames\": [\n";
    // snprintf would cut a longer line without a word, leaving broken JSON, so the buffer must
    // have room for any field added to the format.
    char line[256];
    const std::vector<Frame> all = frames();
    for (size_t i = 0; i < all.size(); ++i) {
        const Frame& f = all[i];
        // The digits after %d make every pivot a real number: px 2 is written as 2.5 and py 3 as
        // 3.25. The comma is left off the last entry because JSON does not allow a trailing one.
        std::snprintf(line, sizeof line,
                      "\t{\"filename\": \"sprites/%s.png\", \"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, \"h\": %d}, "
                      "\"rotated\": false, \"trimmed\": false, \"pivot\": {\"x\": %d.5, \"y\": %d.25}}%s\n",
                      f.name.c_str(), f.x, f.y, f.w, f.h, f.px, f.py, i + 1 < all.size() ? "," : "");
        s += line;
    }
    s += "],\n\"meta\": {\"app\": \"Dresselt\", \"image\": \"atlas.png\", \"size\": {\"w\": 4096, \"h\": 4096}}}\n";
    return s;
}

// Members are initialised in the order they are declared, so the two strings must stay above the
// streams built on their bytes. The strings should not be changed afterwards.
struct Loaders {
    lang::Ptr<gametest::RecordingContext> context = new gametest::RecordingContext;
    std::string dat = datBytes();
    std::string json = jsonText();
    lang::Ptr<io::ByteArrayInputStream> datStream = new io::ByteArrayInputStream(dat.data(), dat.size());
    lang::Ptr<io::ByteArrayInputStream> jsonStream = new io::ByteArrayInputStream(json.data(), json.size());
    lang::Ptr<io::ByteArrayInputStream> image = new io::ByteArrayInputStream();
    // Gives created images the atlas size, so that the sprite rectangles lie inside them.
    Loaders() { context->defaultImageSize = {4096, 4096}; }
};

Loaders& loaders() {
    static Loaders l;
    return l;
}

// The peer's sheet: the same image and addSprite calls as the loaders make.
lang::Ptr<game::SpriteSheet> peerSheet(Loaders& l) {
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet;
    sheet->setImage(l.context.ptr(), l.image.ptr());
    return sheet;
}

void BM_DatOurs(benchmark::State& state) {
    Loaders& l = loaders();
    lang::Ptr<game::SheetLoaderDAT> loader = new game::SheetLoaderDAT;
    for (auto _ : state) {
        // The stream is shared by all passes and was read by the one before, so each load has to
        // start by rewinding it.
        l.datStream->seek(0, SEEK_SET);
        lang::Ptr<game::SpriteSheet> sheet = loader->loadSpriteSheet(l.context.ptr(), l.datStream.ptr(), l.image.ptr());
        if (sheet->getSprites().size() != SPRITES) state.SkipWithError("wrong sprite count");
        // Drops the image this load recorded, so the list does not get longer with the number of
        // iterations.
        l.context->imagesCreated.clear();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}

// Hand-written: a bounds-checked walk over the bytes for the one SPRT chunk.
class ByteReader {
public:
    // end_ is computed from p_, which works because p_ is declared first. The reader copies
    // nothing, so the string must outlive it.
    explicit ByteReader(const std::string& b) : p_(reinterpret_cast<const uint8_t*>(b.data())), end_(p_ + b.size()) {}
    bool ok() const { return ok_; }
    // The highest byte comes first: 00 00 01 00 reads as 256. Too few bytes give 0, which looks
    // like a real value, so callers have to ask ok().
    uint32_t u32() {
        if (!need(4)) return 0;
        const uint32_t v = uint32_t(p_[0]) << 24 | uint32_t(p_[1]) << 16 | uint32_t(p_[2]) << 8 | p_[3];
        p_ += 4;
        return v;
    }
    // Also high byte first, with the cast bringing back the sign: FF FE reads as -2.
    int16_t i16() {
        if (!need(2)) return 0;
        const int16_t v = static_cast<int16_t>(uint16_t(p_[0]) << 8 | p_[1]);
        p_ += 2;
        return v;
    }
    // Reads a 16-bit length and then that many bytes, with no terminator: 00 0B is followed by the
    // 11 characters of sprite_0000. A negative length, or one that runs past the end, gives an
    // empty string and takes no bytes beyond the length.
    std::string str() {
        const int16_t n = i16();
        if (n < 0 || !need(static_cast<size_t>(n))) return std::string();
        std::string s(reinterpret_cast<const char*>(p_), static_cast<size_t>(n));
        p_ += n;
        return s;
    }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

private:
    // Failure sticks: after one short read every later call returns false, even for a size that
    // would fit, so p_ stays where it is and can't pass end_.
    bool need(size_t n) {
        if (left() < n) ok_ = false;
        return ok_;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

void BM_DatPeer(benchmark::State& state) {
    Loaders& l = loaders();
    for (auto _ : state) {
        ByteReader r(l.dat);
        lang::Ptr<game::SpriteSheet> sheet = peerSheet(l);
        r.u32();
        if (r.u32() > r.left()) state.SkipWithError("bad size");
        while (r.ok() && r.left() > 0) {
            const uint32_t id = r.u32(), size = r.u32();
            (void)size;
            // The version is read only when the id matches, as || stops at the first true side.
            // Another id or a version other than 1 ends the walk, and the count check below then
            // reports the missing sprites.
            if (id != game::fourCC("SPRT") || r.i16() != 1) break;
            // Steps over the image name; the sheet already has its image from peerSheet.
            r.str();
            const int count = r.i16();
            for (int i = 0; i < count && r.ok(); ++i) {
                const std::string name = r.str();
                // Separate declarators are evaluated from left to right, which keeps the reads in
                // file order. Moved into the argument list of addSprite they could run in any
                // order and mix up the fields.
                const int x = r.i16(), y = r.i16(), w = r.i16(), h = r.i16(), px = r.i16(), py = r.i16();
                sheet->addSprite(name, x, y, w, h, px, py, 0);
            }
        }
        if (sheet->getSprites().size() != SPRITES) state.SkipWithError("wrong sprite count");
        l.context->imagesCreated.clear();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}

void BM_JsonOurs(benchmark::State& state) {
    Loaders& l = loaders();
    lang::Ptr<game::SheetLoaderJSON> loader = new game::SheetLoaderJSON;
    for (auto _ : state) {
        l.jsonStream->seek(0, SEEK_SET);
        lang::Ptr<game::SpriteSheet> sheet = loader->loadSpriteSheet(l.context.ptr(), l.jsonStream.ptr(), l.image.ptr());
        if (sheet->getSprites().size() != SPRITES) state.SkipWithError("wrong sprite count");
        l.context->imagesCreated.clear();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}

std::string baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* start = slash ? slash + 1 : path;
    const char* dot = std::strrchr(start, '.');
    return dot ? std::string(start, dot) : std::string(start);
}

void BM_JsonPeer(benchmark::State& state) {
    Loaders& l = loaders();
    for (auto _ : state) {
        // Made anew on each pass, so building and freeing the document is part of the time.
        rapidjson::Document d;
        d.Parse(l.json.data(), l.json.size());
        lang::Ptr<game::SpriteSheet> sheet = peerSheet(l);
        const std::string app = d["meta"]["app"].GetString();
        if (app != "Dresselt") state.SkipWithError("app");
        for (const auto& f : d["frames"].GetArray()) {
            const auto& r = f["frame"];
            const int w = r["w"].GetInt(), h = r["h"].GetInt();
            // The centre stands in when a frame has no pivot. The generated text has one in every
            // frame, so here these values are always replaced.
            float px = w * 0.5f, py = h * 0.5f;
            // FindMember reports a missing key as MemberEnd, which suits optional fields; the []
            // used for the others expects the key to exist.
            auto pivot = f.FindMember("pivot");
            if (pivot != f.MemberEnd()) {
                px = static_cast<float>(pivot->value["x"].GetDouble());
                py = static_cast<float>(pivot->value["y"].GetDouble());
            }
            auto rotated = f.FindMember("rotated");
            const bool turned = rotated != f.MemberEnd() && rotated->value.GetBool();
            // Here the turn flag comes before a float pivot, whereas the chunk peer passes an int
            // pivot and then 0, so keep the argument order and types when editing either call.
            sheet->addSprite(baseName(f["filename"].GetString()), r["x"].GetInt(), r["y"].GetInt(), w, h,
                             turned ? 1 : 0, px, py);
        }
        if (sheet->getSprites().size() != SPRITES) state.SkipWithError("wrong sprite count");
        l.context->imagesCreated.clear();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
}

void BM_ParseOurs(benchmark::State& state) {
    Loaders& l = loaders();
    // The result is a temporary, so destroying the parsed tree is timed as well, as it is for the
    // peer's document.
    for (auto _ : state) benchmark::DoNotOptimize(util::JSON::parse(l.json));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(l.json.size()));
}

void BM_ParsePeer(benchmark::State& state) {
    Loaders& l = loaders();
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(l.json.data(), l.json.size());
        // Reading the root's type gives the compiler a use of the parse result, so the work can't
        // be dropped.
        benchmark::DoNotOptimize(d.IsObject());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(l.json.size()));
}

constexpr int COMPOSITES = 2000;
constexpr int PARTS = 5;

// One headless GL context, a 64 x 64 sheet of five sprites and 2,000 composites of
// five parts each, turned, scaled and flipped variously, spread over the screen.
struct Scene {
    // Must stay the first member: the GL context has to exist before the constructor body and
    // until the image, sheet and context are gone.
    gr::gles2::EglHeadlessHost host{1024, 768};
    lang::Ptr<gr::Context> context;
    lang::Ptr<game::SpriteSheet> sheet;
    // compos and positions run in parallel, with one position for each composite at the same
    // index.
    std::vector<lang::Ptr<game::CompoSprite>> compos;
    std::vector<math::float2> positions;
    // The peer's quads: 12 corner floats and 8 texture coordinates each.
    std::vector<float> corners, uvs;

    Scene() {
        const std::string folder = bench::sourceRoot();
        io::setBundlePath(folder + "/data/");
        context = gr::gles2::createContext(1024, 768, gr::Context::ORIENTATION_0, nullptr, nullptr);
        context->setShaderPath("shaders/");
        lang::Ptr<gr::Image> image = context->createImage(64, 64, 0, img::SurfaceFormat::A8B8G8R8, 0);
        std::vector<uint8_t> px(64 * 64 * 4, 200);
        image->upload(0, 0, px.data(), 64 * 4, 0, 64, 64, img::SurfaceFormat::A8B8G8R8);
        sheet = new game::SpriteSheet(image.ptr());
        const char* names[PARTS] = {"head", "body", "arm", "leg", "hat"};
        // Five sprites of 12 x 16 lie side by side, the last covering x 48 to 59 of the 64, each
        // with its pivot at the centre (6, 8).
        for (int i = 0; i < PARTS; ++i) sheet->addSprite(names[i], i * 12, 0, 12, 16, 6, 8, 0);
        std::mt19937 random(5);
        for (int c = 0; c < COMPOSITES; ++c) {
            lang::Ptr<game::CompoSprite> compo = new game::CompoSprite;
            for (int p = 0; p < PARTS; ++p) {
                // Whole degrees turned into radians: 180 becomes about 3.1416.
                const float angle = static_cast<float>(random() % 360) * 0.0174532924f;
                // Gives each part an offset of -10 to 9 on both axes, an x scale of 1, 1.25 or
                // 1.5, and a flip in x for odd numbers. The peer's quads are later read back from
                // the entries and not drawn from random again, so they match whatever was stored.
                compo->addEntry(names[p], "", sheet->getSprite(names[p]),
                                {static_cast<float>(random() % 20) - 10.f, static_cast<float>(random() % 20) - 10.f},
                                {1.f + static_cast<float>(random() % 3) * 0.25f, 1.f},
                                {random() % 2 ? -1.f : 1.f, 1.f}, angle);
            }
            compos.push_back(compo);
            positions.push_back({static_cast<float>(random() % 1000), static_cast<float>(random() % 740)});
        }
        // The peer's quads are the ones our draw makes, recorded once.
        for (int c = 0; c < COMPOSITES; ++c) {
            // Composite by composite and part by part, so the quads lie in drawing order.
            for (size_t p = 0; p < PARTS; ++p) {
                const game::CompoSprite::Entry* e = compos[c]->getEntry(p);
                // The part's own transform is applied first and the composite's position after it;
                // the other way round, the position would be turned and scaled too.
                game::Transform t = game::Transform::translation2D(positions[c].x, positions[c].y) * e->getTransform();
                const float w = static_cast<float>(e->sprite->getWidth()), h = static_cast<float>(e->sprite->getHeight());
                const math::float2 k[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
                for (const math::float2& q : k) {
                    // Multiplies (x, y, 0, 1) by the matrix; the third column is left out because
                    // z is 0. With a plain move to (100, 50), the far corner (12, 16) of a part
                    // lands at (112, 66).
                    corners.push_back(t.matrix[0][0] * q.x + t.matrix[0][1] * q.y + t.matrix[0][3]);
                    corners.push_back(t.matrix[1][0] * q.x + t.matrix[1][1] * q.y + t.matrix[1][3]);
                    corners.push_back(0.f);
                }
                uvs.insert(uvs.end(), e->sprite->getTexCoords(), e->sprite->getTexCoords() + 8);
            }
        }
    }
};

// Made on the first call, so a run of the loading cases alone never creates a GL context.
Scene& scene() {
    static std::unique_ptr<Scene> s(new Scene);
    return *s;
}

void BM_CompoOurs(benchmark::State& state) {
    Scene& s = scene();
    const game::Anchor pivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
    // The counter belongs to the shared context and keeps running from case to case, so only the
    // difference over this run is used.
    const unsigned long batches0 = s.context->getStatistics().batchesFlushed;
    for (auto _ : state) {
        for (size_t c = 0; c < s.compos.size(); ++c)
            s.compos[c]->draw(s.context.ptr(), pivot, s.positions[c].x, s.positions[c].y);
        state.PauseTiming();
        s.context->flush();
        // The rasteriser's threads finish here, not during the next submission.
        gr::gles2::gl.Finish();
        state.ResumeTiming();
    }
    // Includes the batches sent by the flush while the clock is stopped: 300 more batches over 100
    // iterations give 3 per frame.
    state.counters["batches/frame"] = static_cast<double>(s.context->getStatistics().batchesFlushed - batches0) /
                                      static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * COMPOSITES * PARTS);
}

void BM_CompoPeer(benchmark::State& state) {
    Scene& s = scene();
    gr::Image* image = s.sheet->getTexture();
    // Each quad has 8 texture coordinates, so the 80,000 stored values make 10,000 quads.
    const size_t quads = s.uvs.size() / 8;
    const unsigned long batches0 = s.context->getStatistics().batchesFlushed;
    for (auto _ : state) {
        // Quad q starts at float q * 12 in corners, four points of x, y and z, and at q * 8 in
        // uvs. The cast gives the null pointer the type gr::Shader*.
        for (size_t q = 0; q < quads; ++q) image->drawQuad(0, &s.corners[q * 12], &s.uvs[q * 8], static_cast<gr::Shader*>(nullptr), nullptr);
        state.PauseTiming();
        s.context->flush();
        // The rasteriser's threads finish here, not during the next submission.
        gr::gles2::gl.Finish();
        state.ResumeTiming();
    }
    state.counters["batches/frame"] = static_cast<double>(s.context->getStatistics().batchesFlushed - batches0) /
                                      static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * COMPOSITES * PARTS);
}

}  // namespace

// Registers the cases by hand so that the allocator setting is in place before the first one runs.
// The threshold, 256 << 20, is 256 MiB.
int main(int argc, char** argv) {
    // As in the batch benchmark: no heap trimming, so GL's per-frame buffers do not
    // page-fault in again in whichever loop happens to run after a trim.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // Loading and parsing cases come first, so by default they run before the drawing scene is
    // built.
    benchmark::RegisterBenchmark("DatSheet4096/ours", BM_DatOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DatSheet4096/peer", BM_DatPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JsonSheet4096/ours", BM_JsonOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JsonSheet4096/peer", BM_JsonPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JsonSheetParseOnly/ours", BM_ParseOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JsonSheetParseOnly/peer", BM_ParsePeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Compo2000x5Submit/ours", BM_CompoOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Compo2000x5Submit/peer", BM_CompoPeer)->Unit(benchmark::kMicrosecond);
    return bench::runAll(argc, argv);
}
