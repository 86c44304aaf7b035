// The player's cloud identity as the game core sees it: shared by the cloud
// objects; only its login state is read here.
#pragma once

namespace services {

class Identity {
public:
    virtual ~Identity() = default;
    // True when the identity holds an access token.
    virtual bool isLoggedIn() const = 0;
};

}  // namespace services
