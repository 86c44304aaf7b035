/*
 * Turns the scripts' requirement tables into file paths and drives the resource queue from them.
 * addreq fills requirements_, asking the function stored by setselector for the folder of each
 * name. The load methods raise the counts in assets_ and queue files, and the release methods
 * lower them. loadedRequirements_ ties the two together: a requirement counts once however often
 * it is loaded, and only a loaded one can be released.
 */
#include <GameLua/DynamicHandler.h>

#include <algorithm>

#include <GameLua/detail/GetKeys.h>
#include <game/Resources.h>
#include <lang/Throwable.h>
#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>

namespace {

// The selector function is kept under this key in the handler's own Lua table, where selectProfile
// looks it up.
const char SELECTOR_KEY[] = "__selectprofile";

// Elements 1, 2, ... of the table at index up to the first that is neither a
// string nor a number (numbers in their string form).
std::vector<std::string> stringRun(lua_State* L, int index) {
    std::vector<std::string> out;
    lua_checkstack(L, 1);
    // {"a", 5, true, "b"} gives "a" and "5": the boolean ends the run, so "b" is not reached. An
    // empty table gives an empty list, since element 1 is nil.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, index, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);  // converts the pushed copy only
        // The copy has to be made before the pop, because Lua may collect the string once it is
        // off the stack. Passing the length keeps embedded zero bytes.
        out.emplace_back(text, length);
        lua_pop(L, 1);
    }
    return out;
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    // The size test comes first: for a string shorter than the suffix, s.size() - n would wrap
    // round and compare would throw.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

DynamicHandler::DynamicHandler(lua::LuaState* state, game::Resources* resources, const std::string& basePath)
    : lua::LuaObject(state), resources_(resources), basePath_(basePath) {
    setMethod("setselector", this, &DynamicHandler::setselector);
    setMethod("addreq", this, &DynamicHandler::addreq);
    setMethod("load", this, &DynamicHandler::load);
    setMethod("queueload", this, &DynamicHandler::queueload);
    setMethod("loadqueued", this, &DynamicHandler::loadqueued);
    setMethod("release", this, &DynamicHandler::releaseNames);
    setMethod("delayrelease", this, &DynamicHandler::delayrelease);
    setMethod("reload", this, &DynamicHandler::reload);
    setMethod("printloaded", this, &DynamicHandler::printloaded);
}

DynamicHandler::~DynamicHandler() {
    for (const auto& asset : assets_) {
        try {
            releaseAsset(asset.first, asset.second);
        } catch (const std::exception&) {
            // Destruction goes on: the rest are still released.
        }
    }
}

int DynamicHandler::setselector(lua::LuaState* state) {
    state->checkType(1, LUA_TFUNCTION);
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(L);
    lua_checkstack(L, 3);
    push();
    lua_pushstring(L, SELECTOR_KEY);
    lua_pushvalue(L, 1);
    // The handler's table lies below the key and the value, hence -3. A second call overwrites the
    // earlier selector; paths that addreq has already built keep their folder.
    lua_rawset(L, -3);
    return 0;
}

std::string DynamicHandler::selectProfile(const std::string& name) {
    const lua::LuaFunction selector = get<lua::LuaFunction>(SELECTOR_KEY);
    lua::LuaState* state = getState();
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(L);
    lua_checkstack(L, 2);
    lua::detail::pushRef(L, &selector);
    state->pushString(name);
    state->call(1, 1);
    // The returned string is built before the guard is destroyed, while the selector's result is
    // still on top of the stack.
    return state->toString(-1);
}

int DynamicHandler::addreq(lua::LuaState* state) {
    const lua::LuaTable table = state->toTable(1);
    gamelua::detail::GetKeys visitor;
    table.accept(&visitor);
    lua_State* L = state->getLuaState();
    // The keys are gathered before this loop, so the selector script that addAsset calls does not
    // run in the middle of a traversal of the table.
    for (const std::string& r : visitor.keys) {
        const lua::LuaTable entry = table.get<lua::LuaTable>(r);
        for (const auto& field : {std::make_pair("sheets", SPRITE_SHEET), std::make_pair("compos", COMPO_SPRITE_SET)}) {
            if (!entry.isTable(field.first)) continue;
            std::vector<std::string> names;
            {
                lua::LuaStackGuard guard(L);
                const lua::LuaTable list = entry.get<lua::LuaTable>(field.first);
                lua_checkstack(L, 2);
                list.push();
                // The names are copied out inside this inner scope, so addAsset runs the selector
                // only after the guard and the list handle are gone.
                names = stringRun(L, lua_gettop(L));
            }
            for (const std::string& name : names) addAsset(r, name, field.second);
        }
    }
    return 0;
}

void DynamicHandler::addAsset(const std::string& requirement, const std::string& name, int kind) {
    // With base path "img" and a selector that answers "hd", both "birds" and "birds.dat" become
    // "img/hd/birds.dat".
    std::string path = basePath_ + "/" + selectProfile(name) + "/" + name;
    if (!endsWith(name, ".dat")) path += ".dat";
    // Entries are appended without a search for duplicates: a file listed twice is counted twice
    // on load and twice on release.
    requirements_[requirement].push_back(DynamicAsset{path, kind});
}

std::vector<std::string> DynamicHandler::readNameList(lua::LuaState* state) {
    if (state->isString(1)) return {state->toString(1)};  // strict: a number is refused here
    state->checkType(1, LUA_TTABLE);
    return stringRun(state->getLuaState(), 1);
}

void DynamicHandler::loadRequirement(const std::string& requirement) {
    const auto listed = requirements_.find(requirement);
    // An unknown name is ignored without an error. A requirement that is already loaded is not
    // counted again, so one release undoes any number of loads.
    if (listed == requirements_.end() || loadedRequirements_.count(requirement)) return;
    for (const DynamicAsset& a : listed->second) {
        // The lookup creates the entry with count 0 the first time a path is seen, which makes the
        // test below queue it.
        DynamicAssetState& s = assets_[a.path];
        s.kind = a.kind;
        // Only the step from 0 to 1 queues the file. If A lists x and y and B lists y, loading A
        // queues both, and loading B just raises y to 2.
        if (s.refCount++ != 0) continue;
        if (a.kind == COMPO_SPRITE_SET)
            resources_->queueCompoSpriteSet(a.path);
        else
            resources_->queueSpriteSheet(a.path);
    }
    loadedRequirements_.insert(requirement);
}

void DynamicHandler::loadRequirements(const std::vector<std::string>& names, bool queueOnly) {
    for (const std::string& name : names) loadRequirement(name);
    // This has to follow the counting above: a file left at 0 by a delayed release and wanted
    // again is back above 0 by now and is spared. It also comes before the load, so unused files
    // go before new ones are read in.
    releaseUnused();
    if (!queueOnly) resources_->loadAllQueued();
}

void DynamicHandler::releaseRequirement(const std::string& requirement, bool delayed) {
    const auto listed = requirements_.find(requirement);
    if (listed == requirements_.end() || !loadedRequirements_.count(requirement)) return;
    for (const DynamicAsset& a : listed->second) {
        DynamicAssetState& s = assets_[a.path];
        // With A (x, y) and B (y) loaded, releasing A takes x to 0 and releases it, while y stays
        // at 1 for B. A delayed release leaves x at 0 for releaseUnused to find.
        if (--s.refCount == 0 && !delayed) releaseAsset(a.path, s);
    }
    // Forgetting the name lets a later load count and queue its files again.
    loadedRequirements_.erase(requirement);
}

void DynamicHandler::releaseAsset(const std::string& path, const DynamicAssetState& state) {
    if (state.kind == COMPO_SPRITE_SET)
        resources_->releaseCompoSpriteSet(path);
    else
        resources_->releaseSpriteSheet(path, false);
}

void DynamicHandler::releaseUnused() {
    for (const auto& asset : assets_) {
        if (asset.second.refCount == 0) releaseAsset(asset.first, asset.second);
    }
}

int DynamicHandler::load(lua::LuaState* state) {
    loadRequirements(readNameList(state), false);
    return 0;
}

int DynamicHandler::queueload(lua::LuaState* state) {
    loadRequirements(readNameList(state), true);
    return 0;
}

int DynamicHandler::loadqueued(lua::LuaState* state) {
    // Taken before any loading, because the result reports how many were waiting at the call.
    const size_t queued = resources_->getQueuedCount();
    if (state->getTop() < 1 || state->isNil(1)) {
        resources_->loadAllQueued();
        state->pushNumber(static_cast<float>(queued));
        return 1;
    }
    const int count = state->toInt(1);
    // The clamp to 0 keeps a negative count from turning into a huge size_t. With 3 queued, a
    // count of 5 gives 3 and 2 gives 2; -1 stays -1, loads nothing and is returned as it is.
    const int n = static_cast<size_t>(std::max(count, 0)) > queued ? static_cast<int>(queued) : count;
    for (int i = 0; i < n; ++i) resources_->loadNextQueued();
    state->pushNumber(static_cast<float>(n));
    return 1;
}

int DynamicHandler::releaseNames(lua::LuaState* state) {
    for (const std::string& name : readNameList(state)) releaseRequirement(name, false);
    return 0;
}

int DynamicHandler::delayrelease(lua::LuaState* state) {
    for (const std::string& name : readNameList(state)) releaseRequirement(name, true);
    return 0;
}

void DynamicHandler::reload() {
    // Counts and loaded requirements are left alone, so later releases still match the loads made
    // before the reload.
    for (const auto& asset : assets_) releaseAsset(asset.first, asset.second);
    // Sheets first: a composite set finds its parts in the sheets already loaded,
    // whatever the order of the paths.
    for (const auto& asset : assets_) {
        if (asset.second.kind != COMPO_SPRITE_SET) resources_->createSpriteSheet(asset.first, 0);
    }
    for (const auto& asset : assets_) {
        if (asset.second.kind == COMPO_SPRITE_SET) resources_->createCompoSpriteSet(asset.first, 0);
    }
}

void DynamicHandler::printloaded() {
    // Kept for the scripts that call it; the list of loaded requirements is not shown anywhere.
}
