// What the video overlay tells its owner, the player: the skip button and the
// link button were tapped.
#pragma once

namespace qvs {
namespace ads {

class AdsVideoOverlayDelegate {
public:
    virtual void onSkipped() = 0;
    virtual void onLinkTapped() = 0;

protected:
    ~AdsVideoOverlayDelegate() = default;
};

}  // namespace ads
}  // namespace qvs
