// A native ad's delivery beside a bare texture load of the same image, in one
// run on the headless OpenGL ES 2 context (llvmpipe).
// - ours: the game's native-ad renderer called as the ads service's image view
//   calls it (placement, "image/png", the downloaded bytes): the PNG decoded into
//   a texture, the one-sprite sheet "AD_<placement>" put into the resources in
//   place of the last one, and the script's "onRenderableAdReady" called on a
//   "native_WexelAds" table as the ads object calls it.
// - peer: gr::Context::createImage of the same bytes from an
//   io::ByteArrayInputStream, the texture dropped again.
// The PNG is noise (so it barely compresses) made at start-up to about 64 KiB;
// before timing, ours is checked to have made the sheet and called the script.
#include "BenchReport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <GameLua/detail/NativeAdRenderer.h>
#include <ads/Ads.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lua/LuaFunction.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

namespace {

constexpr size_t PNG_BYTES = 64 * 1024;
constexpr uint32_t PNG_WIDTH = 128;
const char* const PLACEMENT = "InGameNative.bench";

// Opaque RGBA noise, PNG_WIDTH wide and as many rows as make the file reach
// PNG_BYTES; height receives the row count.
std::vector<unsigned char> makePng(uint32_t& height) {
    uint32_t seed = 2463534242u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return static_cast<uint8_t>(seed >> 11);
    };
    for (height = 96;; ++height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(PNG_WIDTH) * height * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : next();
        io::ByteArrayOutputStream out;
        img::ImageWriter::write(&out, io::FILEFORMAT_PNG, rgba.data(), PNG_WIDTH, height,
                                img::SurfaceFormat::A8B8G8R8);
        if (out.buffer().size() >= PNG_BYTES) return std::vector<unsigned char>(out.buffer().begin(), out.buffer().end());
    }
}

// The context, the resources and a script state with the ads table, made once.
struct AdScene {
    gr::gles2::EglHeadlessHost host{16, 16};
    lang::Ptr<gr::Context> context;
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<lua::LuaState> state{new lua::LuaState()};
    lua::LuaTable ads;
    std::vector<unsigned char> png;
    uint32_t height = 0;

    AdScene() {
        context = gr::gles2::createContext(16, 16, gr::Context::ORIENTATION_0, &present, nullptr);
        resources = std::make_unique<game::Resources>(context.ptr());
        png = makePng(height);
        const std::string code =
            "native_WexelAds = { ready = 0 }\n"
            "function native_WexelAds.onRenderableAdReady(placement) native_WexelAds.ready = "
            "native_WexelAds.ready + 1 end\n"
            "function native_WexelAds.draw(placement) end\n";
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=bench", nullptr);
        ads = state->getGlobals()->get<lua::LuaTable>("native_WexelAds");
    }
    ~AdScene() {
        ads = lua::LuaTable();
        state = nullptr;
        resources.reset();
        context = nullptr;
    }
    static void present() {}

    // The renderer as the ads object registers it for a native placement: the
    // script's function held, readiness reported through the table's field
    // when the script set one.
    qvs::Ads::Renderer makeRenderer() {
        lua::LuaTable* table = &ads;
        return qvs::Ads::Renderer(gamelua::detail::NativeAdRenderer(
            context.ptr(), resources.get(), std::nullopt, ads.get<lua::LuaFunction>("draw"),
            [table](const std::string& placement) {
                if (!table->isNil("onRenderableAdReady")) table->call("onRenderableAdReady", placement);
            }));
    }
};

AdScene& scene() {
    static AdScene s;
    return s;
}

void addCounters(benchmark::State& bs, const AdScene& s) {
    bs.counters["png_bytes"] = static_cast<double>(s.png.size());
    bs.counters["pixels"] = static_cast<double>(PNG_WIDTH) * s.height;
    bs.SetBytesProcessed(static_cast<int64_t>(bs.iterations()) * static_cast<int64_t>(s.png.size()));
}

void BM_NativeAdPng64K_ours(benchmark::State& bs) {
    AdScene& s = scene();
    const qvs::Ads::Renderer renderer = s.makeRenderer();
    const std::string mime = "image/png";
    const std::string placement = PLACEMENT;
    const int before = s.ads.get<int>("ready");
    if (!renderer(placement, mime, s.png)) return bs.SkipWithError("the renderer refused the PNG");
    const game::Sprite* sprite = s.resources->getSprite(std::string("AD_") + PLACEMENT);
    if (!sprite || sprite->getWidth() != static_cast<int>(PNG_WIDTH) || sprite->getHeight() != static_cast<int>(s.height))
        return bs.SkipWithError("no sprite of the image's size");
    if (s.ads.get<int>("ready") != before + 1) return bs.SkipWithError("onRenderableAdReady was not called");
    for (auto _ : bs) {
        const bool accepted = renderer(placement, mime, s.png);
        benchmark::DoNotOptimize(accepted);
    }
    addCounters(bs, s);
}
BENCHMARK(BM_NativeAdPng64K_ours)->Name("NativeAdPng64K/ours");

void BM_NativeAdPng64K_peer(benchmark::State& bs) {
    AdScene& s = scene();
    const std::string name = std::string(PLACEMENT) + ".png";
    {
        io::ByteArrayInputStream in(s.png.data(), s.png.size());
        const lang::Ptr<gr::Image> image(s.context->createImage(in, name));
        if (image->getWidth() != static_cast<int>(PNG_WIDTH) || image->getHeight() != static_cast<int>(s.height))
            return bs.SkipWithError("the texture is not of the image's size");
    }
    for (auto _ : bs) {
        io::ByteArrayInputStream in(s.png.data(), s.png.size());
        in.setName(name);
        const lang::Ptr<gr::Image> image(s.context->createImage(in, name));
        benchmark::DoNotOptimize(image.ptr());
    }
    addCounters(bs, s);
}
BENCHMARK(BM_NativeAdPng64K_peer)->Name("NativeAdPng64K/peer");

}  // namespace

PLUMORA_BENCH_MAIN()
