// The level-1 and device identities and the device definition.
#include <identity/WexelDeviceIdentity.h>

#include <identity/AccountUUID.h>
#include <identity/LevelOneLogin.h>

#include <core/Application.h>
#include <core/Utils.h>

#include <pf/DeviceInfo.h>

namespace qvs {

IdentityLevel1::IdentityLevel1(const std::string& serverUrl, const std::string& appId, const std::string& version,
                               const std::string& clientSecret, const std::string& distributionChannel) {
    parameters_.serverUrl = serverUrl;
    parameters_.appId = appId;
    parameters_.version = version;
    parameters_.clientSecret = clientSecret;
    // An empty channel means the application's default, settled once here. The other four values
    // are stored as given.
    parameters_.distributionChannel =
        distributionChannel.empty() ? Application::getDefaultDistributionChannel() : distributionChannel;
}

IdentityLevel1::~IdentityLevel1() = default;

WexelDeviceIdentity::WexelDeviceIdentity(const std::string& serverUrl, const std::string& appId,
                                         const std::string& version, const std::string& clientSecret,
                                         const std::string& locale, const std::string& distributionChannel,
                                         const std::string& definition, const std::string& build)
    : IdentityLevel1(serverUrl, appId, version, clientSecret, distributionChannel) {
    // The base constructor has already filled the common fields. The preferred language is read
    // once, at construction, so a later change of language does not reach this object.
    parameters_.locale = locale.empty() ? Application::getPreferredLanguage() : locale;
    parameters_.definition = definition;
    parameters_.build = build;
}

WexelDeviceIdentity::~WexelDeviceIdentity() = default;

DeviceDefinition WexelDeviceIdentity::collectDefinition(const IdentityLevel1& identity) {
    // Despite its name, the call returns the whole parameter set. It is held by reference, so the
    // identity has to outlive this function's use of it.
    const IdentitySessionParameters& p = identity.getServerUrl();
    pf::DeviceInfo device;
    DeviceDefinition d;
    d.serverUrl = p.serverUrl;
    d.clientId = p.appId;
    d.clientVersion = p.version;
    d.persistentGuid = Utils::getDeviceId();
    // Read anew on each call, so an id replaced by generateNewAccountUUID is used from the next
    // login on. The first call may write the registry.
    d.installationId = getAccountUUID();
    d.deviceType = device.getDeviceModel();
    d.os = device.getOSName();
    d.osVersion = device.getOSVersion();
    d.clientSecret = p.clientSecret;
    d.distributionChannel = p.distributionChannel;
    d.locale = p.locale;
    // Also taken at call time, so a changed time zone shows in the next definition.
    d.utcOffset = Utils::getUtcOffsetString();
    d.definition = p.definition;
    d.buildId = p.build;
    return d;
}

FormData WexelDeviceIdentity::getSignedDeviceDefinition(const IdentityLevel1& identity) {
    // The form gets a new salt and signature on each call, so two results for the same identity
    // differ.
    return createAccessForm(collectDefinition(identity));
}

void WexelDeviceIdentity::login() {
    // Held through the whole login, so another thread that needs this lock waits until the new
    // tokens are set. The mutex is recursive: a caller already holding it on this thread does not
    // block itself.
    std::lock_guard<std::recursive_mutex> guard(stateLock());
    setTokens(loginLevel1(collectDefinition(*this)));
}

bool WexelDeviceIdentity::loginAfterRefusal(bool tokenWasEmpty) {
    // Takes the lock before the base class decides what to do, so that decision and its outcome
    // form one step for other threads using this lock.
    std::lock_guard<std::recursive_mutex> guard(stateLock());
    return IdentityBase::loginAfterRefusal(tokenWasEmpty);
}

}  // namespace qvs
