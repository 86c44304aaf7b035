// Native ads on the headless OpenGL ES 2 context: the ads object's renderer
// decodes a PNG or JPEG into a real texture under the sheet "AD_<placement>",
// and an image that does not decode is thrown out of it with nothing added.
#include "../GameLuaFixture.h"

#include <filesystem>
#include <vector>

#include <GameLua/services/CloudWexelAds.h>
#include <ads/detail/AdsImpl.h>
#include <cloudsim/Server.h>
#include <core/IdentitySessionParameters.h>
#include <game/Sprite.h>
#include <gr/Image.h>
#include <gr/gles2/EglHeadlessHost.h>
#include <gr/gles2/createContext.h>
#include <identity/Identity.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>

namespace gameluatest {
namespace {

// A configuration without any identity. The ads object gets its session from the access functions
// in SetUp instead, so nothing has to be fetched or polled here.
class NoCloud : public CloudConfiguration {
public:
    std::shared_ptr<services::Identity> getIdentity() override { return nullptr; }
    bool pollCloudConfiguration() override { return false; }
    void clearFetched() override {}
};

// Encodes raw pixels in memory, giving the renderer the same kind of bytes that a downloaded ad
// would have. A8B8G8R8 lies in memory as red, green, blue, alpha, which is the order the tests
// write their pixels in.
std::vector<unsigned char> encode(io::FileFormat format, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
    io::ByteArrayOutputStream out;
    img::ImageWriter::write(&out, format, rgba.data(), w, h, img::SurfaceFormat::A8B8G8R8);
    return std::vector<unsigned char>(out.buffer().begin(), out.buffer().end());
}

struct WexelAdsGl : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        host.reset(new gr::gles2::EglHeadlessHost(16, 16));
        std::filesystem::copy(std::string(PLUMORA_SOURCE_DIR) + "/data/shaders", dir / "bundle/shaders");
        gl = gr::gles2::createContext(16, 16, gr::Context::ORIENTATION_0, &present, nullptr);
        gl->setShaderPath("shaders/");
        gl->clear(0xFF000000u, true, true, false);
        resources = std::make_unique<game::Resources>(gl.ptr());
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.clientSecret = gamelua::detail::cloudClientSecret();
        session = std::make_shared<qvs::Identity>(p);
        // The first function ignores the identity it is handed, which is null with NoCloud, and
        // returns the fixture's own session with the local cloudsim server.
        services::CloudWexelAds::Cloud access{
            [this](const std::shared_ptr<services::Identity>&) { return session; },
            [](const std::string&) { return true; }};
        ads = std::make_unique<services::CloudWexelAds>(&cloud, access, nullptr, state.ptr(), gl.ptr(),
                                                        resources.get(), 16, 16, true, std::vector<uint8_t>());
        // render() dereferences the ad service without a check. A fatal failure here keeps the
        // test body from running, while TearDown still does its work.
        ASSERT_NE(ads->adService(), nullptr);
    }
    void TearDown() override {
        // The ads object was given plain pointers to the resources and the context, so it is
        // destroyed before them. The host again outlives everything that holds GL objects.
        ads.reset();
        resources.reset();
        gl = nullptr;
        host.reset();
        GameLuaTest::TearDown();
    }
    // Registers the placement with an empty Lua callback, then calls the renderer stored for it
    // directly. This exercises the decoding and the texture upload without an ad being requested
    // from the server. The result is the renderer's own answer, and an exception from it reaches
    // the caller.
    bool render(const std::string& placement, const std::string& mime, const std::vector<unsigned char>& bytes) {
        ads->addPlacementNative(placement, lua::LuaFunction());
        return ads->adService()->impl().placements.at(placement).renderer(placement, mime, bytes);
    }
    static void present() {}

    // Declared first and therefore destroyed last among these members, so the server outlives the
    // session and the ads object that use its address.
    cloudsim::Server server{cloudsim::Server::Options()};
    std::unique_ptr<gr::gles2::EglHeadlessHost> host;
    lang::Ptr<gr::Context> gl;
    NoCloud cloud;
    std::shared_ptr<qvs::Identity> session;
    std::unique_ptr<services::CloudWexelAds> ads;
};

TEST_F(WexelAdsGl, PngAndJpegBecomeTexturesWithOneCentredSprite) {
    // 3 x 2: red, green, blue over white, black, red.
    const std::vector<uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0, 255, 255,
                                       255, 255, 255, 255, 0, 0,   0, 255, 255, 0, 0,   255};
    ASSERT_TRUE(render("Png", "image/png", encode(io::FILEFORMAT_PNG, rgba, 3, 2)));
    // Sheet and sprite share one name, "AD_" followed by the placement.
    game::SpriteSheet* sheet = resources->getSpriteSheet("AD_Png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->getTexture(), nullptr);
    EXPECT_EQ(sheet->getTexture()->getWidth(), 3);
    EXPECT_EQ(sheet->getTexture()->getHeight(), 2);
    game::Sprite* sprite = sheet->getSprite("AD_Png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getWidth(), 3);
    EXPECT_EQ(sprite->getHeight(), 2);
    // The pivot is half the size in whole pixels: 3 / 2 gives 1 across and 2 / 2 gives 1 down.
    EXPECT_EQ(sprite->getPivotX(), 1);
    EXPECT_EQ(sprite->getPivotY(), 1);
    // Drawn at its size in the top left corner, the texture shows the ad's pixels.
    sheet->getTexture()->draw(0, 0, 3, 2, 0, 0, 3, 2, nullptr, nullptr);
    gl->flush();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Offset of the pixel's four bytes in the source: (1, 1) gives (1 * 3 + 1) * 4 = 16,
            // the black one. PNG is lossless, so the colours must match exactly.
            const size_t at = static_cast<size_t>(y * 3 + x) * 4;
            EXPECT_EQ(host->readPixels(x, y, 1, 1), std::vector<uint8_t>(rgba.begin() + at, rgba.begin() + at + 4))
                << x << "," << y;
        }

    // JPEG is lossy and has no alpha, so only the size and the pivot are checked for this 8 x 4
    // image.
    std::vector<uint8_t> grey(8 * 4 * 4, 128);
    ASSERT_TRUE(render("Jpeg", "image/jpeg", encode(io::FILEFORMAT_JPG, grey, 8, 4)));
    game::Sprite* jpeg = resources->getSprite("AD_Jpeg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->getWidth(), 8);
    EXPECT_EQ(jpeg->getPivotX(), 4);
    EXPECT_EQ(jpeg->getPivotY(), 2);
}

TEST_F(WexelAdsGl, AnImageThatDoesNotDecodeIsThrownAndAddsNothing) {
    const std::vector<uint8_t> rgba(4 * 4 * 4, 200);
    const std::vector<unsigned char> png = encode(io::FILEFORMAT_PNG, rgba, 4, 4);
    // Three kinds of bad input: a valid PNG cut in half, bytes that are no image at all, and the
    // eight byte PNG signature with no chunk after it.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"truncated", std::vector<unsigned char>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"text", std::vector<unsigned char>{'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"header only", std::vector<unsigned char>(png.begin(), png.begin() + 8)},
    };
    for (const auto& c : cases) {
        // Each case has a placement of its own, so a sheet left by one could not be mistaken for
        // another's.
        const std::string placement = std::string("Bad ") + c.name;
        EXPECT_THROW(render(placement, "image/png", c.bytes), std::exception) << c.name;
        // The exception must leave no sheet behind under the placement's name, not even one
        // without a texture.
        EXPECT_EQ(resources->getSpriteSheet("AD_" + placement), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace gameluatest
