// Test fixture: cloudsim in-process on a free port, a fresh application-data
// folder, the cloud log captured, and a device identity pointed at the server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <cloudsim/IdentityService.h>
#include <cloudsim/Server.h>
#include <core/test/Await.h>
#include <core/test/CloudLogCapture.h>
#include <identity/WexelDeviceIdentity.h>
#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <net/TransportSettings.h>

namespace cloudtest {

constexpr const char* SECRET = "Sx9TestSecret0000000000000000abc";

inline cloudsim::Server::Options simOptions() {
    cloudsim::Server::Options o;
    o.secret = SECRET;
    o.stallLimitSeconds = 10;
    return o;
}

class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        io::setCachePath(dir.path + "/");  // downloads stay in the test's folder
        identity = makeIdentity(SECRET);
    }
    void TearDown() override {
        // An identity a test dropped mid-login finishes it on a disposal thread
        // (pumps carry its last steps); the process must not end under it, nor
        // the server before it.
        EXPECT_TRUE(pumpUntil([] { return !disposalRunning(); }, 20000));
        net::setDefaultIdleTimeoutMillis(60000);
    }

    std::unique_ptr<qvs::WexelDeviceIdentity> makeIdentity(const std::string& secret) {
        return std::make_unique<qvs::WexelDeviceIdentity>(server.url(), "app", "1.0", secret, "", "", "", "");
    }
    // A canned answer for the next request to path.
    void reply(const std::string& path, int status, const std::string& body) {
        cloudsim::Fault f;
        f.path = path;
        f.kind = cloudsim::Fault::REPLY;
        f.count = 1;
        f.status = status;
        f.body = body;
        server.addFault(f);
    }
    void fault(const std::string& path, cloudsim::Fault::Kind kind, int count = 1, size_t bytes = 0) {
        cloudsim::Fault f;
        f.path = path;
        f.kind = kind;
        f.count = count;
        f.bytes = bytes;
        server.addFault(f);
    }
    // The secrets a log must never show: the client secret, every token issued
    // and every signature sent.
    void expectNoSecretsIn(const std::string& text, const std::vector<std::string>& tokens) {
        EXPECT_EQ(std::string::npos, text.find(SECRET));
        for (const auto& t : tokens) {
            if (!t.empty()) {
                EXPECT_EQ(std::string::npos, text.find(t)) << t;
            }
        }
        for (const auto& x : server.journal()) {
            const size_t at = x.body.find("clientSignature=");
            if (at == std::string::npos) continue;
            const std::string sig = x.body.substr(at + 16, 40);
            EXPECT_EQ(std::string::npos, text.find(sig)) << sig;
        }
    }

    iotest::TempDir dir;
    iotest::FolderGuard guard;
    cloudtest::CloudLogCapture log;
    cloudsim::Server server{simOptions()};
    std::unique_ptr<qvs::WexelDeviceIdentity> identity;
};

// The keys of a form body, in order.
inline std::vector<std::string> formKeys(const std::string& body) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        keys.push_back(body.substr(start, body.find('=', start) - start));
        start = end + 1;
    }
    return keys;
}

inline std::string formValue(const std::string& body, const std::string& key) {
    const std::string pattern = key + "=";
    size_t at = body.rfind("&" + pattern) != std::string::npos ? body.rfind("&" + pattern) + 1 : 0;
    if (body.compare(at, pattern.size(), pattern) != 0) return "<absent>";
    const size_t end = body.find('&', at);
    return body.substr(at + pattern.size(), end == std::string::npos ? std::string::npos : end - at - pattern.size());
}

}  // namespace cloudtest
