// Test fixture for the account identities: cloudsim with accounts, a device
// identity over it, and a look into the registry's "cloud" section.
#pragma once

#include <identity/test/CloudFixture.h>

#include <cloudsim/AccountService.h>
#include <util/RegistryAccessor.h>

namespace cloudtest {

class AccountFixture : public CloudFixture {
protected:
    std::shared_ptr<qvs::WexelDeviceIdentity> makeDevice() {
        return std::make_shared<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", SECRET, "", "", "", "");
    }
    qvs::IdentitySessionParameters parameters() const {
        qvs::IdentitySessionParameters p;
        p.serverUrl = server.url();
        p.appId = "app";
        p.version = "1.0";
        p.clientSecret = SECRET;
        return p;
    }
    cloudsim::AccountService& accounts() { return server.accounts(); }
    // The raw member of "cloud": "<absent>" when it is not there.
    static std::string cloudValue(const std::string& key) {
        util::RegistryAccessor accessor;
        const util::JSON* cloud = accessor.getRegistry().tryGet("cloud");
        const util::JSON* v = cloud && cloud->type() == util::JSON::Type::Object ? cloud->tryGet(key) : nullptr;
        return v && v->type() == util::JSON::Type::String ? v->asString() : "<absent>";
    }
    static void setCloudValue(const std::string& key, const std::string& value);
};

inline void AccountFixture::setCloudValue(const std::string& key, const std::string& value) {
    util::RegistryAccessor accessor;
    accessor.getRegistry()["cloud"][key] = value;
}

}  // namespace cloudtest
