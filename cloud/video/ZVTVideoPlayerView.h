// The video player's view: black, and the video layer the player is attached to
// (nothing is decoded or drawn).
#pragma once

#include <string>

#include <av/AVPlayer.h>
#include <lang/Ptr.h>
#include <ui/View.h>

namespace qvs {
namespace ads {

class ZVTVideoPlayerView : public platform::View {
public:
    // The player shown in the video layer; null when none.
    lang::Ptr<platform::AVPlayer> player;
    std::string videoGravity;  // "aspectFit" once a player is attached
    unsigned backgroundColor = 0x000000ff;  // RGBA
};

}  // namespace ads
}  // namespace qvs
