// "res": the sound adapters (clips by name, sound handles as light userdata) and
// the URL launcher.
#include <cstdint>
#include <vector>

#include <audio/AudioClip.h>
#include <game/detail/LuaResourcesMethods.h>
#include <lua/LuaStackGuard.h>
#include <pf/Launcher.h>

namespace game {

using Methods = LuaResources::Methods;

namespace {

// A sound id as the pointer value of a light userdata, sign-extended (-1: all ones).
void* handleOf(int soundId) { return reinterpret_cast<void*>(static_cast<intptr_t>(soundId)); }
// Reverses handleOf by keeping the low bits, so -1 goes out as all ones and comes back as -1.
int idOf(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

// Argument 1 as a sound handle or a clip name: calls byId or byName; false when it
// is neither.
template <class ById, class ByName>
bool withHandleOrName(lua::LuaState* s, ById byId, ByName byName) {
    // Only light userdata counts as a handle. A plain number falls through to textAt, which
    // accepts it, and so is taken as a clip name, not as a sound id.
    if (s->isLightUserData(1)) {
        byId(idOf(s->toUserData(1)));
        return true;
    }
    std::string name;
    if (!Methods::textAt(s, 1, name)) return false;
    byName(name);
    return true;
}

}  // namespace

void Methods::createAudioOutput(int channels, int bits, int rate) {
    res.createAudioOutput(audio::AudioFormat(channels, bits, rate));
}

void Methods::createAudioInput(int channels, int bits, int rate) {
    res.createAudioInput(audio::AudioFormat(channels, bits, rate));
}

int Methods::createAudio(lua::LuaState* s) {
    const std::string fileName = s->toString(1), name = s->toString(2);
    // Streaming is the default when the third argument is absent.
    const bool streamed = s->getTop() < 3 ? true : s->toBoolean(3);
    res.createAudio(fileName, name, streamed);
    return 0;
}

void Methods::createCompositeAudio(std::string name, lua::LuaTable parts) {
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    lua::LuaState* s = object.getState();
    lua_State* L = s->getLuaState();
    lua::LuaStackGuard guard(L);
    lua_checkstack(L, 2);
    parts.push();
    const int table = lua_gettop(L);
    // Reads from key 1 and stops at the first element that is neither string nor number, so a hole
    // ends the list: {"a", nil, "b"} uses only "a".
    for (int i = 1;; ++i) {
        lua_rawgeti(L, table, i);
        std::string clipName;
        const bool isName = textAt(s, -1, clipName);
        lua_pop(L, 1);
        if (!isName) break;
        // A name without a clip is skipped and the reading goes on; the clips found keep the
        // table's order.
        if (audio::AudioClip* clip = res.getAudio(clipName)) clips.push_back(clip);
    }
    res.createCompositeAudio(name, clips);
}

int Methods::releaseAudio(lua::LuaState* s) {
    res.releaseAudio(s->toString(1));
    return 0;
}

int Methods::playAudio(lua::LuaState* s) {
    const int top = s->getTop();
    const std::string name = s->toString(1);
    // Absent arguments mean full volume 1, no looping and track 0.
    const float volume = top >= 2 ? s->toNumber(2) : 1.f;
    const bool loop = top >= 3 ? s->toBoolean(3) : false;
    const int track = top >= 4 ? s->toInt(4) : 0;
    // The script gets the sound id as a handle, which the stop, pause, resume and playing calls
    // accept in place of a name. A clip played twice can thus be addressed one sound at a time.
    s->pushLightUserData(handleOf(res.playAudio(name, loop, track, volume, 1.f, 0.f, 0.f, 0.f)));
    return 1;
}

int Methods::stopAudio(lua::LuaState* s) {
    // The result is ignored, so an argument of another type does nothing.
    withHandleOrName(s, [&](int id) { res.stopAudio(id); }, [&](const std::string& n) { res.stopAudio(n); });
    return 0;
}

int Methods::pauseAudio(lua::LuaState* s) {
    withHandleOrName(s, [&](int id) { res.pauseAudio(id); }, [&](const std::string& n) { res.pauseAudio(n); });
    return 0;
}

int Methods::resumeAudio(lua::LuaState* s) {
    withHandleOrName(s, [&](int id) { res.resumeAudio(id); }, [&](const std::string& n) { res.resumeAudio(n); });
    return 0;
}

int Methods::isAudioPlaying(lua::LuaState* s) {
    // Stays false when the argument is neither handle nor name, so the script still receives a
    // boolean.
    bool playing = false;
    withHandleOrName(s, [&](int id) { playing = res.isAudioPlaying(id); },
                     [&](const std::string& n) { playing = res.isAudioPlaying(n); });
    s->pushBoolean(playing);
    return 1;
}

bool Methods::openURL(std::string url) {
    // The reference is held until the call returns, then dropped with the launcher.
    const lang::Ptr<pf::Launcher> launcher = new pf::Launcher();
    return launcher->openURL(url);
}

}  // namespace game
