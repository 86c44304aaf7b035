// The Game Center bridge as the start-up uses it. Its outcomes are reported to
// the game object by the bridge itself.
#pragma once

class GameCenter {
public:
    virtual ~GameCenter() = default;
    virtual bool isAvailable() = 0;
    virtual void authenticate() = 0;
    virtual void setOrientationType(int orientation) = 0;
};
