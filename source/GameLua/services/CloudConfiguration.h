// The game's cloud set-up: the shared identity and the poll of the remote cloud
// configuration, fetched on a worker and reported through the frame's poll.
#pragma once

#include <memory>
#include <string>

#include <GameLua/services/Identity.h>

class CloudConfiguration {
public:
    // The values handed to the constructor after the owner, in order.
    struct Parameters {
        std::string productId, clientVersion, clientSecret, distributionChannel, definition;
    };

    virtual ~CloudConfiguration() = default;
    // A copy of the game's identity; empty when there is none.
    virtual std::shared_ptr<services::Identity> getIdentity() = 0;
    // True once the configuration was fetched; otherwise may start a fetch (at
    // most one every 60 s) and answers false.
    virtual bool pollCloudConfiguration() = 0;
    // Clears the fetched flag after the caller handled it.
    virtual void clearFetched() = 0;
    // "identityLevel2".
    static const std::string& identityServiceName();
};
