// The in-ad video player that a page's "playVideo" command starts: the few
// operations the web view controller needs, and the maker the video ads install.
// Without a maker no in-ad video plays. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class ViewController;
}

namespace qvs {
namespace ads {

class AdVideoPlayerDelegate {
public:
    // A tracking event of the video ("start", "firstQuartile", ...).
    virtual void onVideoPlayerTrackEvent(const std::string& event) = 0;
    // The viewer tapped the player's link control.
    virtual void onVideoPlayerLinkTapped() = 0;
    // The video ended (played out, skipped or failed); percent of it seen.
    virtual void onVideoPlayerEnded(float percentCompleted) = 0;
    // The player went off screen: whatever it covered is visible again.
    virtual void onVideoPlayerDismissed() = 0;

protected:
    ~AdVideoPlayerDelegate() = default;
};

class AdVideoPlayer {
public:
    virtual ~AdVideoPlayer() = default;
    // Null stops every further report.
    virtual void setDelegate(AdVideoPlayerDelegate* delegate) = 0;
    // mode 2: with the video overlay; properties: a JSON text.
    virtual void setMode(int mode, const std::string& properties) = 0;
    virtual void load(const std::string& url) = 0;
    // Presents the player modally over presenter.
    virtual void present(platform::ViewController& presenter) = 0;
};

// delegate: not owned; outlives the player or is reset before.
using AdVideoPlayerMaker = std::function<std::unique_ptr<AdVideoPlayer>(AdVideoPlayerDelegate* delegate)>;
void setAdVideoPlayerMaker(AdVideoPlayerMaker maker);
const AdVideoPlayerMaker& adVideoPlayerMaker();

}  // namespace ads
}  // namespace qvs
