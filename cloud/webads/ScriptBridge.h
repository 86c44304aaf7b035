// The native half of an ad page's script bridge: the dialect chosen by the ad's
// rich-media standard, the scripts injected before each load, the page's
// "js-call:" commands (the "wexel" bindings or MRAID), the MRAID container state
// with its expand, resize and close geometry, viewability and position events,
// and the in-ad video. Lives inside its host controller. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <ui/View.h>
#include <webads/AdVideoPlayer.h>

namespace qvs {
namespace ads {

class ScriptBridgeHost;

class ScriptBridge : private AdVideoPlayerDelegate {
public:
    enum Standard { PLAIN = 0, WEXEL = 1, MRAID = 2 };
    enum State { LOADING = 0, DEFAULT = 1, EXPANDED = 2, RESIZED = 3, HIDDEN = 4 };
    // Close-button position bits.
    enum Gravity { TOP = 1, BOTTOM = 2, RIGHT = 4, LEFT = 8, CENTER_HORIZONTAL = 16, CENTER_VERTICAL = 32 };

    // host: not owned, outlives the bridge.
    explicit ScriptBridge(ScriptBridgeHost& host);
    ~ScriptBridge();
    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

    // "mraid" → MRAID, "wexel" → WEXEL, any other name → PLAIN.
    void setRichMediaStandard(const std::string& name);
    int standard() const { return standard_; }
    bool allowsInlineMediaPlayback() const { return standard_ == MRAID; }
    bool playbackRequiresUserAction() const { return standard_ != MRAID; }

    // Before every load: the library of the current dialect (nothing when plain).
    void injectScripts();
    // command: the text after "js-call:".
    void handleCommand(const std::string& command);
    // A load finished: the MRAID first-load step while the state is loading.
    void pageFinished();
    // MRAID: the current position (the controller's safe bounds).
    void positionChanged(const platform::Rect& bounds);
    void viewableChanged(bool viewable);
    // The close button: collapses an expanded MRAID ad; false when not expanded.
    bool collapseIfExpanded();
    // async: runs the script from the page's timer queue.
    void executeJavaScript(const std::string& script, bool async);

    // Makes this bridge the MRAID second part of a two-part expansion.
    void becomeSecondPart(bool customClose);
    // On a first part: its second part closed.
    void secondPartClosed();
    // Drops the in-ad video player (inline dismissal, release).
    void dropVideoPlayer();

    int state() const { return mraidState_; }
    int closeGravity() const { return closeGravity_; }
    bool customClose() const { return customClose_; }
    bool isSecondPart() const { return secondPart_; }
    const platform::Rect& defaultFrame() const { return defaultFrame_; }
    bool isVideoRunning() const { return videoRunning_; }

    static const char* stateName(int state);
    // "top-right" 5 ... ; any other text 5.
    static int gravityOfPosition(const std::string& position);

private:
    using Args = std::map<std::string, std::string>;

    void bindingsCommand(const std::string& command, const Args& args);
    void mraidCommand(const std::string& command, const Args& args);
    void setState(int state);
    void fireChange(const std::string& json);
    void expand(const Args& args);
    void resize(const Args& args);
    void close();
    void collapse();
    void playVideo(const std::string& url, const std::string& id, const std::string& link,
                   const std::string& linkId);

    // AdVideoPlayerDelegate
    void onVideoPlayerTrackEvent(const std::string& event) override;
    void onVideoPlayerLinkTapped() override;
    void onVideoPlayerEnded(float percentCompleted) override;
    void onVideoPlayerDismissed() override;

    ScriptBridgeHost& host_;
    int standard_ = PLAIN;
    int mraidState_ = LOADING;
    int closeGravity_ = TOP | RIGHT;
    platform::Rect defaultFrame_;
    bool customClose_ = false;
    bool secondPart_ = false;
    std::unique_ptr<AdVideoPlayer> videoPlayer_;
    bool videoRunning_ = false;
    std::string videoId_;
    std::string videoLink_;
    std::string videoLinkId_;
};

}  // namespace ads
}  // namespace qvs
