// Plumora's input and life-cycle operations: keys, wheel zoom, mouse, orientation,
// activation, audio activation and opened URLs.
#include <GameLua/Plumora.h>

#include <algorithm>

#include <GameLua/GameLua.h>
#include <game/LuaResources.h>
#include <gr/Context.h>
#include <lang/Clock.h>

namespace {

float clampZoom(float z) { return std::min(std::max(z, 0.01f), 100.0f); }

}  // namespace

void Plumora::button(const char* action, framework::KeyType key) {
    if (gameLua) gameLua->call("button", std::string(action), std::string(framework::getKeyName(key)));
}

void Plumora::keyDown(framework::KeyType key) {
    // The check guards the array index; a key outside it sets no flag but is still passed to the
    // script. Presses and releases have separate arrays, so a quick press and release leaves both
    // marked.
    if (key >= 0 && key < framework::KEY_COUNT) keyPressedFlags[key] = true;
    button("PUSH", key);
}

void Plumora::keyUp(framework::KeyType key) {
    if (key >= 0 && key < framework::KEY_COUNT) keyReleasedFlags[key] = true;
    button("RELEASE", key);
}

void Plumora::orientationChanged() {
    if (gameCenter) gameCenter->setOrientationType(context->getOrientation());
}

void Plumora::mouseMove(int x, int y) {
    if (!gameLua) return;
    gameLua->cursorTable.set("x", x);
    gameLua->cursorTable.set("y", y);
    gameLua->call("motion", x, y);
}

void Plumora::mouseWheel(int delta) {
    if (!gameLua) return;
    const bool animating = gameLua->isBoolean("g_animLevel") && gameLua->get<bool>("g_animLevel");
    // Control suppresses the zoom when smoothZooming is off and has no effect when it is on.
    if (!animating && (smoothZooming || !isKeyDown(framework::KEY_CONTROL))) {
        previousZoom = zoom;
        // Per wheel unit the zoom moves by 0.2 from 1.0 upwards and by 0.1 below; with Shift these
        // become 0.01 and 0.005.
        float step = zoom >= 1.0f ? 0.2f : 0.1f;
        if (isKeyDown(framework::KEY_SHIFT)) step *= 0.05f;
        const float d = static_cast<float>(delta);
        if (smoothZooming) {
            if (zoomEasingTime > -1 && zoom > 0.6f && zoom < maxWorldScale) {
                // Moves the existing target by half a step, so quick turns add up: target 1.7,
                // step 0.2 and delta 1 give 1.8.
                zoomTo = clampZoom(zoomTo + d * 0.5f * step);
                zoomFrom = zoom;
                // Reads the old easing time, so it has to come before the reset: a time of 0.3
                // leaves a duration of 0.7.
                zoomEasingDuration = 1.0f - zoomEasingTime;
                zoomEasingTime = 0;
            } else {
                zoomTo = clampZoom(zoom + step * d);
                zoomFrom = zoom;
                zoomEasingTime = 0;
                zoomEasingDuration = 0.5f;
            }
        } else {
            if ((delta > 0 && zoom < 100) || (delta < 0 && zoom > 0.01f)) zoom += step * d;
            // Catches the overshoot of the last step: 0.05 - 0.1 would be negative and becomes
            // 0.01.
            zoom = clampZoom(zoom);
        }
    }
    gameLua->cursorTable.set("wheel", delta);
    gameLua->cursorTable.set("wheelTriggered", true);
}

void Plumora::activate(bool active) {
    const uint64_t now = static_cast<uint64_t>(lang::currentTimeMillis());
    // Stays -1 when no opposite state was noted before, as on the first call or a repeated one
    // with the same value.
    int32_t elapsed = -1;
    if (active) {
        activeSince = now;
        activeSinceValid = true;
        if (inactiveSinceValid) {
            elapsed = static_cast<int32_t>(now - inactiveSince);
            inactiveSinceValid = false;
        }
    } else {
        inactiveSince = now;
        inactiveSinceValid = true;
        if (activeSinceValid) {
            elapsed = static_cast<int32_t>(now - activeSince);
            activeSinceValid = false;
        }
    }
    framework::App::activate(active);
    if (gameLua) gameLua->activate(active, elapsed);
}

bool Plumora::activateAudio(bool active) {
    audioActive = active;
    game::Resources& resources = luaResources->getResources();
    bool music = false, sfx = false;
    if (gameLua && gameLua->isTable("settings")) {
        lua::LuaTable settings = gameLua->get<lua::LuaTable>("settings");
        music = settings.isBoolean("musicEnabled") && settings.get<bool>("musicEnabled");
        sfx = settings.isBoolean("sfxEnabled") && settings.get<bool>("sfxEnabled");
    }
    if (!active) {
        resources.stopAudioInput();
        resources.stopAudioOutput();
        return true;
    }
    bool result = true;
    // The result reports the output alone: it stays true when both settings are off or no output
    // exists, and audio input starts whatever the settings say.
    if ((music || sfx) && resources.getAudioOutput()) result = resources.startAudioOutput();
    if (resources.getAudioInput()) resources.startAudioInput();
    return result;
}

void Plumora::loadFromURL(const std::string& url) {
    if (gameLua) {
        gameLua->openURL(url);
    } else {
        // Keeps a single URL; a later one arriving before gameLua exists replaces it.
        pendingURL = url;
    }
}
