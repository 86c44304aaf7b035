// The real "VariantConfig" Lua object: the game's variant settings, shipped as
// an encrypted bundle archive and replaced by a downloaded asset of the same
// name when Lua applies it. Lua reads the settings as fields of "VariantConfig"
// (its table is its own metatable, "__index" the settings, assignments ignored).
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GameLua/services/VariantConfig.h>
#include <lua/LuaObject.h>

namespace io {
class InputStream;
}
namespace qvs {
class Assets;
class IdentitySessionBase;
}  // namespace qvs

namespace services {

class CloudVariantConfig : public VariantConfig, public lua::LuaObject {
public:
    enum DownloadState { IDLE = 0, DOWNLOADING = 1, DOWNLOADED = 2 };

    // Loads folder/configName from the bundle's resources; a file that cannot be
    // opened, decrypted or parsed throws. Publishes the global "VariantConfig".
    CloudVariantConfig(lua::LuaState* state, const std::string& folder, const std::string& configName,
                       const std::vector<uint8_t>& bundleKey, const std::vector<uint8_t>& secondKey);
    ~CloudVariantConfig() override;

    // The bundle path of the shipped file for folder and configName.
    static std::string shippedPath(const std::string& folder, const std::string& configName);

    void setIdentity(const std::shared_ptr<Identity>& identity, int retryDelaySeconds) override;
    // The same over a cloud session directly.
    void setSession(const std::shared_ptr<qvs::IdentitySessionBase>& session, int retryDelaySeconds);
    void downloadConfig() override;
    void applyConfig();
    void addListener(lua::LuaTable listener);
    void onAssetError(int code, const std::string& message);

    int downloadState() const { return downloadState_; }

private:
    // The JSON text of in as a new Lua table; throws on text that is no JSON.
    lua::LuaTable read(io::InputStream& in);
    void load(io::InputStream& in);
    // Makes config the settings read through the object and tells the listeners.
    void use(const lua::LuaTable& config);

    int downloadState_ = IDLE;
    std::string configName_;
    std::string configPath_;
    std::vector<uint8_t> bundleKey_;
    std::vector<uint8_t> secondKey_;  // kept for the game core; nothing here reads it
    std::unique_ptr<qvs::Assets> assets_;
    int retryDelaySeconds_ = 0;
    std::string downloadedPath_;  // relative to the application data
    std::vector<lua::LuaTable> listeners_;
    // Dropped with the object: a retry still queued then finds nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
