// Receiver of the Game Center view's opening and closing.
#pragma once

namespace pf {

class GameCenterListener {
public:
    virtual void onGameCenterViewShown() = 0;
    virtual void onGameCenterViewClosed() = 0;

protected:
    ~GameCenterListener() = default;
};

// The process-wide switch the cloud client's Game Center service reads; true.
bool isGameCenterEnabled();

}  // namespace pf
