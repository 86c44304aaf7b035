/*
 * Serves the variant settings to Lua, first from the encrypted bundle file and later from a
 * downloaded replacement. The constructor prepares the Lua object and loads the shipped file;
 * downloadConfig fetches the asset, and applyConfig, a separate call, puts it in use.
 * downloadState_ ties the two together: a download starts only from IDLE, and applyConfig acts
 * only on DOWNLOADED. Both sources go through read and then use, so parsing is finished before the
 * settings change.
 */
#include <GameLua/services/CloudVariantConfig.h>

#include <exception>

#include <GameLua/EncryptedFiles.h>
#include <GameLua/services/CloudSession.h>
#include <assets/Assets.h>
#include <framework/App.h>
#include <io/AppDataFileSystem.h>
#include <io/AppDataInputStream.h>
#include <io/InputStream.h>
#include <io/PathName.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lua/JSONImporter.h>
#include <lua/LuaState.h>
#include <util/JSON.h>

namespace services {

namespace {

// "__newindex": scripts cannot add fields to the object.
int ignoreAssignment(lua_State*) { return 0; }

}  // namespace

std::string CloudVariantConfig::shippedPath(const std::string& folder, const std::string& configName) {
    // Without an application (tools, tests) the resources sit in the bundle's "data".
    framework::App* app = framework::App::getInstance();
    const std::string resources = app ? app->getResourcePath(folder) : io::PathName("data", folder).path;
    return io::PathName(resources, configName).path;
}

CloudVariantConfig::CloudVariantConfig(lua::LuaState* state, const std::string& folder,
                                       const std::string& configName, const std::vector<uint8_t>& bundleKey,
                                       const std::vector<uint8_t>& secondKey)
    : lua::LuaObject(state), configName_(configName), bundleKey_(bundleKey), secondKey_(secondKey) {
    setMethod("downloadConfig", this, &CloudVariantConfig::downloadConfig);
    setMethod("applyConfig", this, &CloudVariantConfig::applyConfig);
    setMethod("addListener", this, &CloudVariantConfig::addListener);
    lua_State* L = state->getLuaState();
    push();
    // The copy of the table on the stack is consumed by lua_setmetatable, which makes the table
    // its own metatable. The "__index" and "__newindex" fields stored in it therefore act on the
    // table itself.
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    // Lua consults "__newindex" only for keys the table itself does not hold. That covers the
    // settings, since they sit behind "__index".
    lua_pushcfunction(L, ignoreAssignment);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
    state->getGlobals()->set("VariantConfig", static_cast<const lua::LuaObject*>(this));
    configPath_ = shippedPath(folder, configName);
    lang::Ptr<io::InputStream> in(openEncryptedBundleFile(configPath_, bundleKey_));
    load(*in);
}

CloudVariantConfig::~CloudVariantConfig() {
    *alive_ = false;
    // Members are destroyed in reverse order of declaration, so without this line downloadedPath_
    // would go before the service whose callback writes to it.
    assets_.reset();
}

lua::LuaTable CloudVariantConfig::read(io::InputStream& in) {
    lua::LuaTable config(getState());
    const util::JSON json = util::JSON::parse(in);
    lua::JSONImporter importer(config);
    json.accept(importer);
    return config;
}

void CloudVariantConfig::load(io::InputStream& in) { use(read(in)); }

// The new table takes the place of the old one as a whole: a setting missing from config is gone,
// not carried over.
void CloudVariantConfig::use(const lua::LuaTable& config) {
    set("__index", config);
    // By index: listeners added by a listener are reached in the same pass.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        // A copy, not a reference: a listener that calls addListener can make the vector
        // reallocate while it is being called.
        lua::LuaTable listener = listeners_[i];
        if (listener.isFunction("onVariantConfigChanged")) listener.call("onVariantConfigChanged", listener);
    }
}

void CloudVariantConfig::setIdentity(const std::shared_ptr<Identity>& identity, int retryDelaySeconds) {
    setSession(cloudSessionOf(identity), retryDelaySeconds);
}

void CloudVariantConfig::setSession(const std::shared_ptr<qvs::IdentitySessionBase>& session, int retryDelaySeconds) {
    retryDelaySeconds_ = retryDelaySeconds;
    // A null session leaves an existing assets service in place, so only the retry delay changes.
    if (session) assets_.reset(new qvs::Assets(session, qvs::Assets::SEGMENT_BACKEND_NONE));
}

void CloudVariantConfig::downloadConfig() {
    // A finished download that still waits for applyConfig also blocks a new one, so
    // downloadedPath_ does not change before it is used.
    if (!assets_ || downloadState_ != IDLE) return;
    downloadState_ = DOWNLOADING;
    // The asset service calls back on the main thread and not after it is gone.
    assets_->load(
        {configName_},
        [this](const std::map<std::string, std::string>& paths) {
            auto it = paths.find(configName_);
            if (it == paths.end()) return;
            downloadedPath_ = it->second;
            downloadState_ = DOWNLOADED;
        },
        [this](const std::vector<std::string>&, const std::vector<std::string>&, qvs::Assets::ErrorCode code,
               const std::string& message) { onAssetError(code, message); },
        nullptr);
}

void CloudVariantConfig::onAssetError(int, const std::string&) {
    // Back to IDLE first, or the retry would return at downloadConfig's state check. If another
    // call starts a download during the delay, the retry finds the state taken and does nothing.
    downloadState_ = IDLE;
    std::weak_ptr<bool> alive = alive_;
    std::function<void()> retry = [this, alive] {
        if (alive.lock()) downloadConfig();
    };
    lang::event::EventProcessor::getDefault().enqueue(0, static_cast<float>(retryDelaySeconds_), lang::event::RUN,
                                                      std::move(retry));
}

void CloudVariantConfig::applyConfig() {
    if (downloadState_ != DOWNLOADED) return;
    // Reset before the checks below, so a missing or refused file does not block the next
    // download.
    downloadState_ = IDLE;
    if (!io::AppDataFileSystem::exists(downloadedPath_)) return;
    // What the cloud sent is checked whole before it replaces anything: a file
    // that cannot be read keeps the settings in use.
    lua::LuaTable config;
    try {
        lang::Ptr<io::InputStream> in(new io::AppDataInputStream(downloadedPath_));
        config = read(*in);
    } catch (const std::exception& e) {
        lang::log::log("CloudVariantConfig", "source/GameLua/services", "applyConfig", __LINE__, lang::log::ERROR,
                       "Downloaded variant configuration %s refused: %s", downloadedPath_.c_str(), e.what());
        return;
    }
    // Outside the try block, so an exception from a listener is not logged as a refused file.
    use(config);
}

void CloudVariantConfig::addListener(lua::LuaTable listener) { listeners_.push_back(listener); }

}  // namespace services
