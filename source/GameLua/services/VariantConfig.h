// The variant configuration ("VariantConfig"): downloadable data files read with
// the bundle and save-file keys.
#pragma once

#include <memory>

#include <GameLua/services/Identity.h>
#include <lang/Object.h>

class VariantConfig : public lang::Object {
public:
    virtual void setIdentity(const std::shared_ptr<services::Identity>& identity, int retryDelaySeconds) = 0;
    // Starts a download unless one runs or no identity was set.
    virtual void downloadConfig() = 0;
};
