/*
 * Carries messages between an ad page and the native view that hosts it. A command from the page
 * enters at handleCommand(), which parses its arguments and picks a handler by the page's
 * standard; the handlers then act on the host. In the other direction, changes of state, position
 * and visibility become scripts that the host evaluates. The standard has to be set before scripts
 * are injected or commands arrive, as a PLAIN page gets no library and its commands are dropped.
 */
#include <webads/ScriptBridge.h>

#include <algorithm>

#include <lang/Strings.h>
#include <webads/ScriptBridgeHost.h>
#include <webads/detail/Scripts.h>
#include <webads/detail/UrlArgs.h>

namespace qvs {
namespace ads {
namespace {

bool startsWith(const std::string& text, const char* prefix) {
    // A text shorter than the prefix compares as different, so "clo" does not match "close" and an
    // empty command matches nothing.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

ScriptBridge::ScriptBridge(ScriptBridgeHost& host) : host_(host) {}

ScriptBridge::~ScriptBridge() { dropVideoPlayer(); }

// Names must match exactly; others, such as "html" or "MRAID", select PLAIN.
void ScriptBridge::setRichMediaStandard(const std::string& name) {
    if (name == "mraid") {
        standard_ = MRAID;
    } else if (name == "wexel") {
        standard_ = WEXEL;
    } else {
        standard_ = PLAIN;
    }
}

void ScriptBridge::injectScripts() {
    if (standard_ == WEXEL) {
        host_.evaluateScript(detail::BINDINGS_SCRIPT);
    } else if (standard_ == MRAID) {
        host_.evaluateScript(detail::MRAID_LIBRARY);
    }
}

void ScriptBridge::executeJavaScript(const std::string& script, bool async) {
    if (async) {
        // The script is an argument and not the format, so percent signs inside it are left alone.
        host_.evaluateScript(lang::format(detail::ASYNC_WRAPPER, script.c_str()));
    } else {
        host_.evaluateScript(script);
    }
}

void ScriptBridge::handleCommand(const std::string& command) {
    const Args args = detail::parseArgsFromURL(command);
    if (standard_ == WEXEL) {
        bindingsCommand(command, args);
    } else if (standard_ == MRAID) {
        mraidCommand(command, args);
    }
}

void ScriptBridge::bindingsCommand(const std::string& command, const Args& args) {
    using detail::argument;
    using detail::percentDecode;
    // Commands are matched by prefix because the text still carries its arguments.
    if (startsWith(command, "track")) {
        host_.reportTrackEvent(argument(args, "type"), percentDecode(argument(args, "id")));
    } else if (startsWith(command, "openAppStore")) {
        host_.reportOpenAppStore(argument(args, "id"));
    } else if (startsWith(command, "playVideo")) {
        playVideo(percentDecode(argument(args, "url")), percentDecode(argument(args, "id")),
                  percentDecode(argument(args, "link")), percentDecode(argument(args, "linkId")));
    } else if (startsWith(command, "close")) {
        host_.dismissSelf(true);
    }
}

// The first matching prefix wins, so a new command whose name begins with an existing one, such as
// "open", must be tested before it.
void ScriptBridge::mraidCommand(const std::string& command, const Args& args) {
    using detail::argument;
    using detail::percentDecode;
    if (startsWith(command, "close")) {
        close();
    } else if (startsWith(command, "expand")) {
        expand(args);
    } else if (startsWith(command, "resize")) {
        resize(args);
    } else if (startsWith(command, "open")) {
        const std::string url = percentDecode(argument(args, "url"));
        if (!url.empty()) host_.reportLinkClicked(url);
    } else if (startsWith(command, "playVideo")) {
        // Only the address is taken from the page here; the id, link and link id that the other
        // standard supplies stay empty.
        playVideo(percentDecode(argument(args, "url")), std::string(), std::string(), std::string());
    } else if (startsWith(command, "useCustomClose")) {
        // Only the exact text "true" turns the custom close on; a missing argument turns it off.
        customClose_ = argument(args, "useCustomClose") == "true";
        // In the expanded state the button is taken away and shown anew to follow the new flag; in
        // other states the flag is only stored.
        if (mraidState_ == EXPANDED) {
            host_.removeCloseButton();
            host_.showCloseButtonNow();
        }
    }
}

const char* ScriptBridge::stateName(int state) {
    static const char* const names[] = {"loading", "default", "expanded", "resized", "hidden"};
    // The state is used as an index, so the names must keep the order of the state constants. A
    // value outside the range reads as "loading".
    return state >= LOADING && state <= HIDDEN ? names[state] : "loading";
}

int ScriptBridge::gravityOfPosition(const std::string& position) {
    static const struct {
        const char* name;
        int gravity;
    } positions[] = {
        {"top-right", TOP | RIGHT},
        {"top-left", TOP | LEFT},
        {"top-center", TOP | CENTER_HORIZONTAL},
        {"center", CENTER_HORIZONTAL | CENTER_VERTICAL},
        {"bottom-right", BOTTOM | RIGHT},
        {"bottom-left", BOTTOM | LEFT},
        {"bottom-center", BOTTOM | CENTER_HORIZONTAL},
    };
    for (const auto& p : positions) {
        if (position == p.name) return p.gravity;
    }
    // An unknown or empty position falls back to the top right corner.
    return TOP | RIGHT;
}

void ScriptBridge::fireChange(const std::string& json) {
    host_.evaluateScript(lang::format(detail::MRAID_CHANGE_EVENT, json.c_str()));
}

void ScriptBridge::setState(int state) {
    // Stored before the event goes out, so a command the page sends in response already meets the
    // new state.
    mraidState_ = state;
    fireChange(lang::format(detail::MRAID_STATE_CHANGE, stateName(state)));
}

void ScriptBridge::pageFinished() {
    // Runs once per LOADING state: setState() below leaves it, so a repeated page-finished call
    // does not announce readiness again.
    if (standard_ != MRAID || mraidState_ != LOADING) return;
    setState(secondPart_ ? EXPANDED : DEFAULT);
    const platform::Rect screen = host_.screenBounds();
    // The longer side is taken as the width whatever the orientation: a screen of 390 by 844 is
    // reported as 844 by 390.
    const int width = static_cast<int>(std::max(screen.width, screen.height));
    const int height = static_cast<int>(std::min(screen.width, screen.height));
    fireChange(lang::format(detail::MRAID_READY_DATA, width, height, width, height,
                            host_.isFullScreen() ? "interstitial" : "inline"));
    // Sent last, so that the page has its state and sizes before it is told to start.
    host_.evaluateScript(detail::MRAID_READY_EVENT);
}

void ScriptBridge::positionChanged(const platform::Rect& b) {
    if (standard_ != MRAID) return;
    // The casts cut towards zero, so an x of 10.8 is sent as 10.
    fireChange(lang::format(detail::MRAID_POSITION_CHANGE, static_cast<int>(b.x), static_cast<int>(b.y),
                            static_cast<int>(b.width), static_cast<int>(b.height)));
}

// Each standard has its own form: a script with true or false for WEXEL, a change event for MRAID,
// and nothing for PLAIN.
void ScriptBridge::viewableChanged(bool viewable) {
    if (standard_ == WEXEL) {
        host_.evaluateScript(lang::format(detail::VISIBILITY_CHANGED, viewable ? "true" : "false"));
    } else if (standard_ == MRAID) {
        fireChange(viewable ? "{\"viewable\":true}" : "{\"viewable\":false}");
    }
}

}  // namespace ads
}  // namespace qvs
