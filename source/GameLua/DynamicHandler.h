// Loads and releases the game's sprite sheets and composite-sprite sets by named
// requirements (groups of files the scripts define), counting per file the loaded
// requirements that list it: a file is queued when its count leaves 0 and
// released when it returns to 0, at once or, after a delayed release, at the next
// load. Scripts reach it as a table of methods called with a dot. Main thread.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <lua/LuaObject.h>

namespace game {
class Resources;
}

// One file a requirement lists.
struct DynamicAsset {
    std::string path;  // always ends in ".dat"
    int kind;          // DynamicHandler::SPRITE_SHEET or DynamicHandler::COMPO_SPRITE_SET
};

// The count of one file over the loaded requirements.
struct DynamicAssetState {
    int kind = 0;      // the kind it was last loaded with
    int refCount = 0;  // loaded requirements listing it, once per listing
};

class DynamicHandler : public lua::LuaObject {
public:
    static constexpr int SPRITE_SHEET = 1;
    static constexpr int COMPO_SPRITE_SET = 2;

    // resources is not owned and must outlive the handler; basePath is the image
    // folder that asset paths start with.
    DynamicHandler(lua::LuaState* state, game::Resources* resources, const std::string& basePath);
    // Releases every file it ever loaded; failures of a release are ignored.
    ~DynamicHandler() override;

    // The scripts' methods: each reads its arguments from stack position 1.
    int setselector(lua::LuaState* state);
    int addreq(lua::LuaState* state);
    int load(lua::LuaState* state);
    int queueload(lua::LuaState* state);
    int loadqueued(lua::LuaState* state);
    int releaseNames(lua::LuaState* state);  // "release" (lang::Object has release())
    int delayrelease(lua::LuaState* state);
    void reload();
    void printloaded();

    // Argument 1 as one string or an array of names (up to the first element that
    // is neither string nor number).
    std::vector<std::string> readNameList(lua::LuaState* state);
    // The profile folder the script's selector gives for name.
    std::string selectProfile(const std::string& name);
    void addAsset(const std::string& requirement, const std::string& name, int kind);
    void loadRequirement(const std::string& requirement);
    void loadRequirements(const std::vector<std::string>& names, bool queueOnly);
    void releaseRequirement(const std::string& requirement, bool delayed);

    const std::string& getBasePath() const { return basePath_; }
    const std::map<std::string, std::vector<DynamicAsset>>& getRequirements() const { return requirements_; }
    const std::map<std::string, DynamicAssetState>& getAssets() const { return assets_; }
    const std::set<std::string>& getLoadedRequirements() const { return loadedRequirements_; }

private:
    void releaseAsset(const std::string& path, const DynamicAssetState& state);
    void releaseUnused();

    game::Resources* resources_;
    std::string basePath_;
    std::map<std::string, std::vector<DynamicAsset>> requirements_;
    std::map<std::string, DynamicAssetState> assets_;  // by path; entries are never removed
    std::set<std::string> loadedRequirements_;
};
