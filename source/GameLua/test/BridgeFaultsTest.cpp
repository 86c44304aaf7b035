// The service bridges' requests stalled or refused for an expired access token
// by cloudsim: the payment set-up, the catalog, a purchase's receipt post, a
// sticker download and the push registration each end in exactly one answer to
// the scripts or one log record; the set-up and the catalog give up after four
// tries, and a purchase is credited once at most.
#include "PaymentFixture.h"
#include "GameCloudsim.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <cloudsim/AssetsService.h>
#include <cloudsim/CommerceService.h>
#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <io/test/TempDir.h>
#include <lang/Clock.h>
#include <net/TransportSettings.h>
#include <payment/CommerceEndpoints.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>

namespace gameluatest {
namespace {

constexpr const char* BUNDLE = "org.plumora.full";
const std::string CATALOG_PATH = qvs::payment::endpoints::CATALOG_PRODUCTS.serverPath("PlumoraFull");
const std::string PURCHASE_PATH = qvs::payment::endpoints::PURCHASE.serverPath("PlumoraFull");
const std::string ASSETS_PATH = "/apdrive/1/apps/PlumoraFull/assets";
const std::string STICKER_FILE = "xpromo_arrowfarm.png";
const std::string REGISTER_PATH = "/push2/1/apps/PlumoraFull/devices/register";
// No byte for this long ends a request that chose no timeout of its own; a
// stall outlasts it and then answers 503, so a client that waits longer still
// gets an end.
constexpr long long IDLE_LIMIT_MS = 1000;  // room for a re-login on a loaded machine
constexpr double STALL_SECONDS = 2.5;

enum Request { INIT, CATALOG, PURCHASE, STICKER, PUSH };

struct Case {
    const char* name;
    Request request;
    std::string path;
    cloudsim::Fault::Kind kind;
    int count;  // faulty requests; -1: all
    bool succeeds;
    int requests;  // requests the path sees for the one call
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

const auto STALL = cloudsim::Fault::STALL;
const auto EXPIRED = cloudsim::Fault::EXPIRED_TOKEN;

// An expired token is refused once per try: the client logs in again and sends
// the request once more, with the new token.
const Case CASES[] = {
    {"InitStalledOnce", INIT, CATALOG_PATH, STALL, 1, true, 2},
    {"InitAlwaysStalled", INIT, CATALOG_PATH, STALL, -1, false, 4},
    {"InitTokenExpiredOnce", INIT, CATALOG_PATH, EXPIRED, 1, true, 2},
    {"InitTokenAlwaysRefused", INIT, CATALOG_PATH, EXPIRED, -1, false, 8},
    {"CatalogStalledOnce", CATALOG, CATALOG_PATH, STALL, 1, true, 2},
    {"CatalogAlwaysStalled", CATALOG, CATALOG_PATH, STALL, -1, false, 4},
    {"CatalogTokenExpiredOnce", CATALOG, CATALOG_PATH, EXPIRED, 1, true, 2},
    {"CatalogTokenAlwaysRefused", CATALOG, CATALOG_PATH, EXPIRED, -1, false, 8},
    {"PurchaseStalledOnce", PURCHASE, PURCHASE_PATH, STALL, 1, true, 2},
    {"PurchaseStalledTwice", PURCHASE, PURCHASE_PATH, STALL, 2, true, 3},
    {"PurchaseTokenExpiredOnce", PURCHASE, PURCHASE_PATH, EXPIRED, 1, true, 2},
    {"StickerMetadataStalled", STICKER, ASSETS_PATH, STALL, 1, false, 1},
    {"StickerMetadataTokenExpired", STICKER, ASSETS_PATH, EXPIRED, 1, true, 2},
    {"StickerDownloadStalled", STICKER, cloudsim::AssetsService::cdnPath(STICKER_FILE), STALL, 1, false, 1},
    {"PushRegistrationTokenExpired", PUSH, REGISTER_PATH, EXPIRED, 1, true, 2},
    {"PushRegistrationStalled", PUSH, REGISTER_PATH, STALL, 1, false, 1},
};

cloudsim::Server::Options faultSimOptions() {
    cloudsim::Server::Options o = gameSimOptions();
    o.stallLimitSeconds = STALL_SECONDS;
    return o;
}

struct BridgeFaults : PaymentLuaTest, ::testing::WithParamInterface<Case> {
    void SetUp() override {
        net::setDefaultIdleTimeoutMillis(IDLE_LIMIT_MS);
        services.script.cloud = services::CloudSettings{server.url(), false};
        util::JSON products(util::JSON::Type::Array);
        for (const char* id : {"gems.small", "gems.big"}) {
            util::JSON p(util::JSON::Type::Object);
            p["productId"] = util::JSON(id);
            p["token"] = std::string("tok-") + id;
            products.asArray().push_back(p);
        }
        server.commerce().setCatalog("", BUNDLE, products);
        server.assets().addAsset(STICKER_FILE, "sticker bytes");
        store().reload();
        store().setBundleId(BUNDLE);
        platform::ProductRequest::setProducts(
            {{"gems.small", "Small gems", "0,99 EUR"}, {"gems.big", "Big gems", "4,99 EUR"}});
        // The set-up starts with the login: its fault is in place before.
        if (GetParam().request == INIT) addFault();
        PaymentLuaTest::SetUp();
        ASSERT_TRUE(frameUntil([&] { return game->cloudConfigurationApplied; }));
        ASSERT_TRUE(frameUntil([&] { return game->payment != nullptr; }));
        takeCalls();
    }
    void TearDown() override {
        PaymentLuaTest::TearDown();
        qvs::payment::TransactionQueue::shutdown();
        store().reload();
        platform::ProductRequest::resetScript();
        server.stop();
        net::setDefaultIdleTimeoutMillis(60000);
    }
    static platform::PaymentQueue& store() { return platform::PaymentQueue::defaultQueue(); }
    void addFault() {
        cloudsim::Fault f;
        f.path = GetParam().path;
        f.kind = GetParam().kind;
        f.count = GetParam().count;
        server.addFault(f);
    }
    // Frames (and the main thread's events) until done, at most 20 s of them;
    // a payment retry goes out at once instead of after its wait.
    bool frameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            step();
        }
        return true;
    }
    void step() {
        if (game->paymentState == GameLua::PAYMENT_INIT_RETRY_PENDING ||
            game->paymentState == GameLua::PAYMENT_CATALOG_RETRY_PENDING)
            game->paymentRetryTime =
                static_cast<uint64_t>(lang::currentTimeMillis()) - GameLua::PAYMENT_RETRY_WAIT_MS;
        game->update(0.01f);
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Frames for a second after the end, long enough for a stray second answer
    // or a fifth try to show; returns the answers the scripts got.
    std::vector<std::string> settleAndTake() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (std::chrono::steady_clock::now() < end) {
            step();
        }
        return takeAnswers();
    }
    bool answered() { return game->get<lua::LuaTable>("answers").size() > 0; }
    size_t accountCredits() {
        const util::JSON accounts = server.section("accounts");
        const util::JSON* list = accounts.tryGet("accounts");
        if (!list || list->type() != util::JSON::Type::Object || list->asObject().size() != 1) return 0;
        return server.commerce().purchaseCredits(list->asObject().front().first);
    }
    void initialise() {
        game->onLoginAccepted();
        ASSERT_TRUE(frameUntil([&] { return answered(); }));
        ASSERT_EQ(takeAnswers().size(), 1u);
        ASSERT_EQ(game->paymentState, GameLua::PAYMENT_READY);
    }
    int records(const std::string& text) {
        std::lock_guard<std::mutex> g(logs.lock);
        int n = 0;
        for (const auto& r : logs.records) n += r.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    void paymentAnswerCase(const char* function);
    void purchaseCase();
    void stickerCase();
    void pushCase();

    cloudsim::Server server{faultSimOptions()};
    iotest::LogCapture logs;
};

void BridgeFaults::paymentAnswerCase(const char* function) {
    const Case& c = GetParam();
    game->onLoginAccepted();
    size_t before = 0;
    if (c.request == CATALOG) {
        ASSERT_TRUE(frameUntil([&] { return answered(); }));
        ASSERT_EQ(takeAnswers().size(), 1u);
        addFault();
        before = server.count(c.path);
        run("payment_catalogFetch()");
    }
    ASSERT_TRUE(frameUntil([&] { return answered(); }));
    const std::vector<std::string> answers = settleAndTake();
    ASSERT_EQ(answers.size(), 1u) << ::testing::PrintToString(answers);
    const std::string start =
        std::string(function) + (c.succeeds ? "{catalog={gems.big=" : "{reason=UNKNOWN,status=FAILURE}");
    EXPECT_EQ(answers[0].rfind(start, 0), 0u) << answers[0];
    if (c.succeeds) {
        EXPECT_NE(answers[0].find("status=SUCCESS"), std::string::npos) << answers[0];
    }
    EXPECT_EQ(server.count(c.path) - before, static_cast<size_t>(c.requests)) << "tries";
    EXPECT_EQ(game->paymentState, c.succeeds || c.request == CATALOG ? GameLua::PAYMENT_READY
                                                                     : GameLua::PAYMENT_NOT_INITIALIZED);
}

void BridgeFaults::purchaseCase() {
    const Case& c = GetParam();
    initialise();
    addFault();
    store().scriptPayment({platform::PaymentQueue::APPROVE, 0});
    run("tx = payment_paymentRequestPurchase('gems.big')");
    const std::string tx = text("tx");
    ASSERT_FALSE(tx.empty());
    ASSERT_TRUE(frameUntil([&] { return answered(); }));
    const std::vector<std::string> answers = settleAndTake();
    ASSERT_EQ(answers.size(), 1u) << ::testing::PrintToString(answers);
    EXPECT_EQ(answers[0].rfind("onPurchaseResponse{iapid=gems.big,receipt_id=", 0), 0u) << answers[0];
    EXPECT_NE(answers[0].find(c.succeeds ? "status=SUCCESS" : "status=FAILURE"), std::string::npos) << answers[0];
    EXPECT_NE(answers[0].find("transaction_id=" + tx), std::string::npos) << answers[0];
    EXPECT_EQ(accountCredits(), c.succeeds ? 1u : 0u) << "never counted twice";
    EXPECT_EQ(server.count(c.path), static_cast<size_t>(c.requests)) << "receipt posts";
    EXPECT_TRUE(game->pendingPurchases.empty());
}

void BridgeFaults::stickerCase() {
    const Case& c = GetParam();
    services.script.loggedIn = true;
    game->wexelAccount->initializeIdentity();
    // The start-up asks the asset service (the variant configuration) in its own
    // time: its request is in before the sticker's fault and count, which it
    // would otherwise take or add to.
    ASSERT_TRUE(frameUntil([&] { return server.count(ASSETS_PATH) >= 1; }));
    addFault();
    const int failuresBefore = records("Unable to download xpromo graphics") + records("Unable to load the file.");
    const size_t before = server.count(c.path);
    run("xpromo_loadSticker('farm')");
    ASSERT_TRUE(frameUntil([&] { return game->stickerState == 0; })) << "the download ends";
    settleAndTake();
    run("loaded = xpromo_isStickerLoaded('farm')");
    const bool loaded = game->get<bool>("loaded");
    const int failures =
        records("Unable to download xpromo graphics") + records("Unable to load the file.") - failuresBefore;
    EXPECT_EQ(loaded, c.succeeds);
    EXPECT_EQ(failures, c.succeeds ? 0 : 1) << "one log record of the failure";
    EXPECT_EQ(server.count(c.path) - before, static_cast<size_t>(c.requests));
    if (loaded) return;
    // The fault is spent: the next call loads it.
    run("xpromo_loadSticker('farm')");
    ASSERT_TRUE(frameUntil([&] { return game->stickerState == 0; }));
    run("loaded = xpromo_isStickerLoaded('farm')");
    EXPECT_TRUE(game->get<bool>("loaded"));
}

void BridgeFaults::pushCase() {
    const Case& c = GetParam();
    addFault();
    const char* failure = "Can't registerDevice to Remote Notification Service";
    game->onDeviceTokenReceived("device-token-1");
    auto registered = [&] { return server.sessions().pushDevices().asArray().size(); };
    ASSERT_TRUE(frameUntil([&] { return registered() > 0 || records(failure) > 0; }));
    settleAndTake();
    EXPECT_EQ(registered(), c.succeeds ? 1u : 0u);
    EXPECT_EQ(records(failure), c.succeeds ? 0 : 1);
    EXPECT_EQ(server.count(c.path), static_cast<size_t>(c.requests));
}

TEST_P(BridgeFaults, EachRequestEndsOnce) {
    switch (GetParam().request) {
        case INIT: paymentAnswerCase("onPaymentProviderInitializationResponse"); break;
        case CATALOG: paymentAnswerCase("onCatalogFetchResponse"); break;
        case PURCHASE: purchaseCase(); break;
        case STICKER: stickerCase(); break;
        case PUSH: pushCase(); break;
    }
}

INSTANTIATE_TEST_SUITE_P(BridgeFaults, BridgeFaults, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gameluatest
