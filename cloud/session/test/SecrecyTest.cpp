// No secret leaves the client: with server logging on, every road of the cloud
// client runs against cloudsim (device login, remote configuration, server time,
// push registration, session refresh, the account's session and Game Center
// logins, an asset and a cached file, a refused token re-logged on each client)
// and then no engine or cloud log record, no uploaded log batch and no file the
// client wrote outside the encrypted registry holds a token, refresh token or
// signature that cloudsim issued or received, nor the client secret.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <assets/Assets.h>
#include <cloudsim/AssetsService.h>
#include <cloudsim/SessionRefreshService.h>
#include <cloudsim/SessionServices.h>
#include <core/CloudLogSink.h>
#include <core/Configuration.h>
#include <core/ContentCache.h>
#include <core/JsonBody.h>
#include <core/NetworkTime.h>
#include <core/ServerLogger.h>
#include <core/ServiceRequest.h>
#include <core/test/Await.h>
#include <core/test/EngineLogCapture.h>
#include <lang/EventProcessor.h>
#include <gamekit/LocalPlayer.h>
#include <identity/HttpCloudClient.h>
#include <identity/Identity.h>
#include <identity/test/CloudFixture.h>
#include <push/PushNotifications.h>
#include <session/Session.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>

namespace {

const char* const TIME = "/session/1/apps/app/time";
const char* const REGISTER = "/push2/1/apps/app/devices/register";
const char* const REFRESH_TOKEN = "secrecy-refresh-token-42";

// The cloud log's records, still handed on to the server logger.
std::mutex cloudLock;
std::vector<std::string> cloudRecords;
void keepAndUpload(const lang::log::Record& record) {
    {
        std::lock_guard<std::mutex> g(cloudLock);
        cloudRecords.push_back(record.message);
    }
    qvs::ServerLogger::logRecord(record);
}

void collectFiles(const std::string& folder, std::vector<std::string>& out) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            collectFiles(path, out);
        else if (name.rfind(util::RegistryAccessor::FILE_NAME, 0) != 0)
            out.push_back(path);
    }
    closedir(d);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Secrecy : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        {
            std::lock_guard<std::mutex> g(cloudLock);
            cloudRecords.clear();
        }
        previousSink = qvs::setCloudLogSink(&keepAndUpload);
        server.refresh().addRefreshToken(REFRESH_TOKEN);
        server.sessions().setTime(1767225600ull);
        device.reset(identity.release());
    }
    void TearDown() override {
        qvs::ServerLogger::getInstance().clearIdentity(nullptr);
        qvs::setCloudLogSink(previousSink);
        CloudFixture::TearDown();
    }
    // Every token the client holds now is one cloudsim issued.
    void noteTokens() {
        secrets.insert(device->getCurrentAccessToken());
        secrets.insert(device->getRefreshToken());
        if (session) secrets.insert(session->getAccessToken());
        if (account) {
            secrets.insert(account->getCurrentAccessToken());
            secrets.insert(account->getRefreshToken());
        }
    }
    // The signatures the client sent, as cloudsim received them.
    void noteSentSignatures() {
        for (const auto& x : server.journal()) {
            if (x.path.find("/tracer/") != std::string::npos) continue;  // the uploads themselves
            // "clientSignature=<40 hex>" in forms, "clientSignature":"<40 hex>" in JSON.
            for (size_t at = x.body.find("clientSignature"); at != std::string::npos;
                 at = x.body.find("clientSignature", at + 1)) {
                size_t start = at + 15;
                while (start < x.body.size() && (x.body[start] == '=' || x.body[start] == '"' || x.body[start] == ':'))
                    ++start;
                secrets.insert(x.body.substr(start, 40));
            }
            if (x.path.find("/sessions/refresh") != std::string::npos)
                secrets.insert(util::JSON::parse(x.body).getString("signature"));
        }
    }
    template <class F>
    void await(F done) {
        ASSERT_TRUE(cloudtest::pumpUntil(done, 10000));
    }

    qvs::CloudLogSink previousSink = nullptr;
    cloudtest::EngineLogCapture engineLog;
    std::shared_ptr<qvs::WexelDeviceIdentity> device;
    std::shared_ptr<qvs::Session> session;
    std::shared_ptr<qvs::Identity> account;
    std::set<std::string> secrets;
};

TEST_F(Secrecy, NoTokenSignatureOrSecretInAnyLogUploadOrFile) {
    // Device login, then server logging on for it.
    device->login();
    noteTokens();
    qvs::ServerLogger::getInstance().setIdentity(device);
    ASSERT_TRUE(qvs::ServerLogger::isEnabled());

    // Remote configuration and server time.
    {
        qvs::Configuration configuration(device);
        bool done = false;
        configuration.fetchConfiguration([&] { done = true; }, [&](const std::string&) { done = true; });
        await([&] { return done; });
        qvs::NetworkTime clock(device);
        done = false;
        clock.sync([&](unsigned long long) { done = true; }, [&](int, const std::string&) { done = true; });
        await([&] { return done; });
    }
    // Push registration and its removal.
    {
        qvs::PushNotifications push(device, "secrecy-device-token");
        int done = 0;
        push.registerDevice([&] { ++done; }, [&](int, const std::string&) { ++done; });
        await([&] { return done == 1; });
        push.unregisterDevice([&] { ++done; }, [&](int, const std::string&) { ++done; });
        await([&] { return done == 2; });
    }
    // A refused token re-logged on the asynchronous client...
    {
        cloudsim::Fault expired;
        expired.path = TIME;
        expired.kind = cloudsim::Fault::EXPIRED_TOKEN;
        expired.count = 1;
        server.addFault(expired);
        noteTokens();
        qvs::NetworkTime clock(device);
        bool ok = false, done = false;
        clock.sync([&](unsigned long long) { ok = done = true; }, [&](int, const std::string&) { done = true; });
        await([&] { return done; });
        EXPECT_TRUE(ok);
        noteTokens();
    }
    // ... and on the synchronous one.
    {
        reply(REGISTER, 401, "{}");
        qvs::ServiceRequest request("push2", "1", "devices/register", true);
        util::JSON body(util::JSON::Type::Object);
        body["messageToken"] = util::JSON("secrecy-device-token");
        body["type"] = util::JSON("APNS");
        request.setBody(qvs::JsonBody(body));
        qvs::HttpCloudClient client;
        EXPECT_NO_THROW(client.post(*device, request, false));
        noteTokens();
    }
    // A session's refresh, and a refused session token refreshed on a request.
    {
        qvs::IdentitySessionParameters p = device->getServerUrl();
        session = qvs::Session::create(p, REFRESH_TOKEN);
        session->updateAccessToken();
        noteTokens();
        cloudsim::Fault expired;
        expired.path = REGISTER;
        expired.kind = cloudsim::Fault::EXPIRED_TOKEN;
        expired.count = 1;
        server.addFault(expired);
        qvs::PushNotifications push(session, "secrecy-device-token");
        bool done = false;
        push.registerDevice([&] { done = true; }, [&](int, const std::string&) { done = true; });
        await([&] { return done; });
        noteTokens();
    }
    // The account: its session login, then Game Center.
    {
        platform::LocalPlayer::localPlayer().reset();
        platform::LocalPlayerState player;
        player.authenticated = true;
        player.player = platform::GameKitPlayer{"G:7", "secrecy", "Secrecy Player"};
        ASSERT_TRUE(platform::LocalPlayer::localPlayer().setState(player));
        account = std::make_shared<qvs::Identity>(device->getServerUrl());
        int done = 0, ok = 0;
        auto succeed = [&] { ++done, ++ok; };
        auto fail = [&](int, const std::string&) { ++done; };
        account->login(qvs::Identity::LOGIN_DEVICE, succeed, fail);
        await([&] { return done == 1; });
        noteTokens();
        account->login(qvs::Identity::LOGIN_GAME_CENTER, succeed, fail);
        await([&] { return done == 2; });
        EXPECT_EQ(ok, 2);
        noteTokens();
        platform::LocalPlayer::localPlayer().reset();
    }
    // An asset and a file through the content cache, on the account.
    {
        server.assets().addAsset("secrecy.txt", "an asset of the secrecy test");
        qvs::Assets assets(account, 0);
        bool done = false, ok = false;
        assets.load(
            {"secrecy.txt"}, [&](const std::map<std::string, std::string>&) { ok = done = true; },
            [&](const std::vector<std::string>&, const std::vector<std::string>&, qvs::Assets::ErrorCode,
                const std::string&) { done = true; },
            nullptr);
        await([&] { return done; });
        EXPECT_TRUE(ok);
        struct Owner : qvs::core::AsyncServiceBase {
            Owner() : AsyncServiceBase("SecrecyOwner") {}
            ~Owner() override {
                unlinkRun();
                stopThread();
            }
        } owner;
        {
            auto cache = std::make_shared<qvs::ContentCache>(owner, "secrecy", 1 << 20);
            const std::string url = server.url() + "/cdn/secrecy.txt";
            bool cached = false;
            auto link = lang::event::EventProcessor::getDefault().doListen(
                cache->DownloadEvent, [&](const std::string&, bool) { cached = true; });
            cache->requestFile(url, "");
            await([&] { return cached; });
        }
        noteTokens();
    }
    for (const std::string& t : server.refresh().issuedTokens()) secrets.insert(t);
    secrets.insert(REFRESH_TOKEN);
    secrets.insert(cloudtest::SECRET);
    noteSentSignatures();
    secrets.erase("");

    // Everything buffered goes up now.
    qvs::ServerLogger::getInstance().flush(false);
    await([&] { return !server.sessions().logBatches().empty(); });

    std::vector<std::pair<std::string, std::string>> places;  // (what, text)
    for (const auto& r : engineLog.records()) places.emplace_back("engine log", r.message);
    {
        std::lock_guard<std::mutex> g(cloudLock);
        for (const auto& m : cloudRecords) places.emplace_back("cloud log", m);
    }
    for (const auto& b : server.sessions().logBatches()) places.emplace_back("uploaded batch", b);
    std::vector<std::string> files;
    collectFiles(dir.path, files);
    for (const auto& f : files) places.emplace_back("file " + f, readFile(f));

    // The records that would carry them are there, masked.
    size_t masked = 0;
    for (const auto& place : places) masked += place.second.find("X-Access-Token: ****") != std::string::npos;
    EXPECT_GT(masked, 3u);
    EXPECT_GE(secrets.size(), 8u);  // tokens, refresh tokens, signatures and the secret were seen
    EXPECT_GT(places.size(), 20u);
    for (const auto& place : places)
        for (const std::string& secret : secrets)
            EXPECT_EQ(place.second.find(secret), std::string::npos) << secret << " in " << place.first;
}

}  // namespace
