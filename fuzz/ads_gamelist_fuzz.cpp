// Fuzz target for the install tracker: any bytes, read as a game list, give the
// installed-games text or a util::JSON exception; stored as the registry's
// "ads" > "installTracker" entry, they are read back by a new tracker, which logs
// what it cannot read and never throws.
#include <ads/InstallTracker.h>
#include <core/AsyncServiceBase.h>
#include <core/IdentitySessionBase.h>
#include <io/AppFolders.h>
#include <launcher/UrlLauncher.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A session that never logged in: the tracker only asks it for the account id.
class NoSession : public qvs::IdentitySessionBase {
public:
    std::vector<std::string> getHeaders() override { return {}; }
    std::string getAccountId() override { return ""; }
    std::string getPublicAccountId() override { return ""; }
    std::string getAccessToken() override { return ""; }
    const qvs::IdentitySessionParameters& getServerUrl() const override { return parameters; }
    qvs::IdentitySessionParameters parameters;
};

struct World {
    World() {
        char pattern[] = "/tmp/ads_gamelist_fuzz_XXXXXX";
        const char* dir = mkdtemp(pattern);
        io::setAppDataPath(std::string(dir ? dir : "/tmp") + "/");
        platform::UrlLauncher::addOpenableURL("a://open");
        platform::UrlLauncher::addOpenableURL("b://open");
    }
    std::shared_ptr<NoSession> session = std::make_shared<NoSession>();
    qvs::core::AsyncServiceBase service{""};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string text(reinterpret_cast<const char*>(data), size);
    util::JSON list;
    try {
        list = util::JSON::parse(text);
    } catch (const util::JSON::JSONException&) {
        return 0;
    }
    {
        util::RegistryAccessor accessor;
        accessor.getRegistry()["ads"]["installTracker"] = list;
    }
    qvs::ads::InstallTracker stored(world.session, world.service);
    (void)stored.getInstalledApps();
    try {
        stored.updateAppsList(list);
    } catch (const util::JSON::JSONException&) {
    }
    return 0;
}
