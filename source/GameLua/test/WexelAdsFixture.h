// Shared fixture of the ads object's tests: the real "native_WexelAds" made
// directly over a session at cloudsim (never logged in, so the service sends
// nothing), with switches for the session and the services offered, a script
// recorder of its callbacks, and helpers to reach the service behind it.
#pragma once

#include "PaymentFixture.h"
#include "GameCloudsim.h"

#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <GameLua/services/CloudWexelAds.h>
#include <ads/Config.h>
#include <ads/detail/AdsImpl.h>
#include <cloudsim/AdsService.h>
#include <cloudsim/Server.h>
#include <core/IdentitySessionParameters.h>
#include <identity/Identity.h>

namespace gameluatest {

using services::CloudWexelAds;

// A cloud configuration whose identity the object's session finder ignores.
class StubCloud : public CloudConfiguration {
public:
    struct Id : services::Identity {
        bool isLoggedIn() const override { return false; }
    };
    std::shared_ptr<services::Identity> getIdentity() override { return identity; }
    bool pollCloudConfiguration() override { return false; }
    void clearFetched() override {}
    std::shared_ptr<services::Identity> identity = std::make_shared<Id>();
};

// Script functions that record each callback as "field(arg,...)" into "heard".
inline const char RECORDER[] =
    "heard = {}\n"
    "local function recorder(name)\n"
    "  return function(...)\n"
    "    local parts = {}\n"
    "    for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end\n"
    "    heard[#heard + 1] = name .. '(' .. table.concat(parts, ',') .. ')'\n"
    "  end\n"
    "end\n"
    "for _, name in ipairs({'serviceAvailable', 'adStateChanged', 'adSizeChanged', 'adRewardStateChanged',\n"
    "    'onShow', 'onHide', 'adOpenQuibs', 'onRenderableAdReady'}) do\n"
    "  native_WexelAds[name] = recorder(name)\n"
    "end\n";

struct WexelAdsLua : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        io::setCachePath(dir.path + "/");
        mkdir((dir / "bundle/data/variant").c_str(), 0777);
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "2.6.9";
        p.clientSecret = gamelua::detail::cloudClientSecret();
        session = std::make_shared<qvs::Identity>(p);
    }
    void TearDown() override {
        ads.reset();
        GameLuaTest::TearDown();
    }
    CloudWexelAds& make() {
        ads.reset();
        CloudWexelAds::Cloud access{
            [this](const std::shared_ptr<services::Identity>&) {
                return withSession ? std::shared_ptr<qvs::IdentitySessionBase>(session) : nullptr;
            },
            [this](const std::string& name) { return offered.count(name) > 0; }};
        ads = std::make_unique<CloudWexelAds>(&cloud, access, nullptr, state.ptr(), &context, resources.get(), 320,
                                              240, true, bundlepack::bundleKey());
        return *ads;
    }
    // Runs code in the globals.
    void lua(const std::string& code) {
        io::ByteArrayInputStream in(code.data(), code.size());
        state->execute(&in, "=test", nullptr);
    }
    std::string luaError(const std::string& code) {
        try {
            lua(code);
        } catch (const lang::Exception& e) {
            return e.what();
        }
        return "no exception";
    }
    std::string global(const std::string& expression) {
        lua("__value = tostring(" + expression + ")");
        return state->getGlobals()->get<std::string>("__value");
    }
    // The callbacks recorded by RECORDER since the last call.
    std::vector<std::string> heard() {
        std::vector<std::string> out;
        lua::LuaTable list = state->getGlobals()->get<lua::LuaTable>("heard");
        for (int i = 1, n = list.size(); i <= n; ++i) out.push_back(list.get<std::string>(i));
        lua("heard = {}");
        return out;
    }
    qvs::Ads::Impl& impl() { return ads->adService()->impl(); }
    // The service's ad session age ("sd", seconds) as the next request would send it.
    std::string sessionSeconds() {
        const qvs::FormData form = impl().config->getRequestParameters("");
        for (const auto& pair : form.pairs())
            if (pair.first == "sd") return pair.second;
        return "<none>";
    }
    // Writes text as the encrypted bundle archive at path (below the bundle).
    void packBundleFile(const std::string& path, const std::string& text,
                        const std::vector<uint8_t>& key = bundlepack::bundleKey()) {
        const std::vector<uint8_t> bytes = bundlepack::packBundle({{baseName(path), text}}, key);
        iotest::writeFile(dir / ("bundle/" + path), std::string(bytes.begin(), bytes.end()));
    }
    // Calls the renderer the object registered for placement, as the image view does.
    bool render(const std::string& placement, const std::string& mime, const std::string& bytes = "image bytes") {
        return impl().placements.at(placement).renderer(placement, mime,
                                                         std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }

    cloudsim::Server server{gameSimOptions()};
    std::shared_ptr<qvs::Identity> session;
    StubCloud cloud;
    bool withSession = true;
    std::set<std::string> offered{"ads", "channel"};
    std::unique_ptr<CloudWexelAds> ads;
};

}  // namespace gameluatest
