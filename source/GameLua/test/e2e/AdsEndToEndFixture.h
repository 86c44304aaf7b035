// The ads end-to-end fixture: the services fixture with the scripts listening to
// "native_WexelAds", the network's bidder token and a recorder of opened links,
// the inventory's answers of each kind of ad, and what cloudsim was posted.
#pragma once

#include "ServicesEndToEndFixture.h"

#include <map>
#include <string>
#include <vector>

#include <adnetworks/FBAdSettings.h>
#include <ads/Config.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/VideoAdsService.h>
#include <launcher/UrlLauncher.h>

namespace gameluatest {

inline constexpr const char* AD = "/ads/1.0/ad";
inline constexpr const char* TRACK_IMAGE = "/ads/1.0/track/image";
inline constexpr const char* TRACK_LINK = "/ads/1.0/track/link";
inline constexpr const char* TRACK_VIDEO = "/ads/1.0/track/video";
// The network's bidder token as its settings hold it before the game starts.
inline constexpr const char* BIDDER_TOKEN = "tok-e2e-31f";
inline constexpr const char* VIDEO_PATH = "/v/e2e.mp4";
inline constexpr const char* VIDEO_PIXELS[] = {"/px/imp", "/px/start", "/px/complete"};

struct AdsEndToEnd : ServicesEndToEnd {
    void SetUp() override {
        platform::FBAdSettings::setBidderToken(BIDDER_TOKEN);
        qvs::ads::Config::forgetDeviceParameters();
        platform::UrlLauncher::setRecorder(&launched);
        ServicesEndToEnd::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        if (eval("_G.type(_G.native_WexelAds)") != "table") GTEST_SKIP() << "waits for the real native_WexelAds object in the services seam";
        run("e2e.listenToAds()");
    }
    void TearDown() override {
        ServicesEndToEnd::TearDown();
        platform::UrlLauncher::setRecorder(nullptr);
        platform::FBAdSettings::resetForTesting();
        qvs::ads::Config::forgetDeviceParameters();
    }
    void answer(const std::string& placement, const std::string& json) {
        util::JSON list(util::JSON::Type::Array);
        list.asArray().push_back(util::JSON::parse(json));
        server.ads().setAnswers(placement, list);
    }
    // The form value of a journal entry; "<absent>" when it has none.
    static std::string form(const cloudsim::Exchange& x, const std::string& key) {
        for (const auto& p : x.form)
            if (p.first == key) return p.second;
        return "<absent>";
    }
    // The tracking posts to path for the placement (its "ctx").
    std::vector<cloudsim::Exchange> posts(const std::string& path, const std::string& placement) {
        std::vector<cloudsim::Exchange> out;
        for (const cloudsim::Exchange& x : requests(path))
            if (form(x, "ctx") == placement) out.push_back(x);
        return out;
    }
    bool heard(const std::string& call) { return holds("ads", call); }
    platform::UrlLauncher::Recorder launched;
    // What the scripts heard and which paths cloudsim was asked, for a failure's message.
    std::string story() {
        std::string out = "heard:";
        lua::LuaTable t = game->get<lua::LuaTable>("e2e").get<lua::LuaTable>("ads");
        for (int i = 1, n = t.size(); i <= n; ++i) out += " " + t.get<std::string>(i);
        out += "\nasked:";
        for (const cloudsim::Exchange& x : server.journal()) out += " " + x.path;
        return out;
    }
    // Frames until the scripts heard call.
    bool await(const std::string& call) {
        return frameUntil([&] { return heard(call); });
    }
    // The inventory's answers of each kind, one per placement; each returns the
    // ad's id.
    std::string answerNativeImage(const std::string& placement) {
        server.ads().setContent("native.png", iotest::readFile(std::string(PLUMORA_SOURCE_DIR) +
                                                               "/fuzz/corpus/img_png_fuzz/rgb.png"));
        answer(placement, R"({"type":"ad","adType":"banner","contentType":"image","adId":"n1","linkId":"k1",)"
                          R"("link":"https://shop.example/item",)"
                          R"("content":")" + server.url() + R"(/ads/content?name=native.png"})");
        return "n1";
    }
    std::string answerRichMedia(const std::string& placement) {
        answer(placement, R"({"type":"ad","adType":"interstitial","contentType":"rich-media",)"
                          R"("richMediaStandard":"wexel","adId":"rm1","content":")" +
                              server.ads().pageUrl("wexel.html") + R"("})");
        return "rm1";
    }
    // A rewarded inline VAST ad of VIDEO_PATH with the pixels VIDEO_PIXELS.
    std::string answerVast(const std::string& placement) {
        cloudsim::VideoAdsService& videos = server.videoAds();
        videos.setVideo(VIDEO_PATH, 2048);
        for (const char* p : VIDEO_PIXELS) videos.addPixel(p);
        cloudsim::VideoAdsService::Inline in;
        in.mediaUrl = server.url() + VIDEO_PATH;
        in.impressions = {server.url() + "/px/imp"};
        in.tracking = {{"start", server.url() + "/px/start"}, {"complete", server.url() + "/px/complete"}};
        util::JSON ad(std::map<std::string, std::string>{{"type", "ad"},
                                                         {"adType", "interstitial"},
                                                         {"contentType", "vast"},
                                                         {"adId", "vast-e2e"},
                                                         {"rewardable", "true"},
                                                         {"content", cloudsim::VideoAdsService::inlineVast(in)}});
        answer(placement, ad.toString());
        return "vast-e2e";
    }
    // A rewarded video of another network, over its stand-in.
    std::string answerOtherNetwork(const std::string& placement) {
        answer(placement, R"({"type":"otherSDK","adType":"interstitial","rewardable":"true","adId":"s1",)"
                          R"("sdkConfig":[{"sdk":"AdColony","config":{"appId":"app-e2e","zoneId":"z1"},)"
                          R"("adId":"s1","linkId":"l1"}]})");
        return "s1";
    }
    // The state report the scripts hear for placement.
    static std::string adState(const std::string& placement, const char* state) {
        return "adStateChanged{1=" + placement + ",2=" + state + "}";
    }
    // Adds a full-screen placement and frames until the scripts hear it ready.
    bool addPlacementUntilReady(const std::string& placement) {
        run("_G.native_WexelAds.addPlacement('" + placement + "')");
        return await(adState(placement, "ready"));
    }
    // Shows placement: the call answers true and the scripts hear it shown.
    void showUntilShown(const std::string& placement) {
        EXPECT_EQ(eval("_G.native_WexelAds.show('" + placement + "')"), "true");
        ASSERT_TRUE(await(adState(placement, "shown"))) << story();
    }
    // After a rewarded video's end: the scripts hear the reward completed, then
    // confirmed, and cloudsim holds one completion post of adId at 100 percent.
    void expectRewardConfirmed(const std::string& placement, const std::string& adId) {
        ASSERT_TRUE(await("adRewardStateChanged{1=" + placement + ",2=confirmed")) << story();
        EXPECT_EQ(takeRewards(), (std::vector<std::string>{"adRewardStateChanged{1=" + placement + ",2=completed",
                                                         "adRewardStateChanged{1=" + placement + ",2=confirmed"}));
        play(1);
        const std::vector<cloudsim::Exchange> completions = posts(TRACK_VIDEO, placement);
        ASSERT_EQ(completions.size(), 1u) << "one completion post";
        EXPECT_EQ(form(completions[0], "percentComplete"), "100");
        EXPECT_EQ(form(completions[0], "adId"), adId);
    }
    // The reward results the scripts heard, without their detail; the ads list is emptied.
    std::vector<std::string> takeRewards() {
        std::vector<std::string> rewards;
        for (const std::string& a : take("ads"))
            if (a.rfind("adRewardStateChanged", 0) == 0) rewards.push_back(a.substr(0, a.find(",3=")));
        return rewards;
    }
};

}  // namespace gameluatest
