// The service bridges end to end: the game logged in at cloudsim through the
// process's one identity, the real payment service over the store stand-in, the
// real asset and push services.
#include "PaymentFixture.h"
#include "GameCloudsim.h"

#include <chrono>
#include <functional>
#include <thread>

#include <cloudsim/CommerceService.h>
#include <cloudsim/Server.h>
#include <cloudsim/SessionServices.h>
#include <cloudsim/AssetsService.h>
#include <payment/CommerceEndpoints.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>

namespace gameluatest {
namespace {

constexpr const char* BUNDLE = "org.plumora.full";
const std::string CATALOG_PATH = qvs::payment::endpoints::CATALOG_PRODUCTS.serverPath("PlumoraFull");
const std::string PURCHASE_PATH = qvs::payment::endpoints::PURCHASE.serverPath("PlumoraFull");

// SetUp readies the server, its catalog and the store before the base SetUp starts the game,
// because the game logs in and sets up its payment service from there without further help. Tests
// therefore begin with a payment service already present.
struct GameCloudServices : PaymentLuaTest {
    void SetUp() override {
        // The URL can be read here because the server member is built with the fixture, before
        // SetUp runs. It has to be in place before the base SetUp starts the game.
        services.script.cloud = services::CloudSettings{server.url(), false};
        util::JSON products(util::JSON::Type::Array);
        for (const char* id : {"gems.small", "gems.big"}) {
            util::JSON p(util::JSON::Type::Object);
            p["productId"] = util::JSON(id);
            p["token"] = std::string("tok-") + id;
            // The amount given here reaches Lua under another name: the purchase test expects
            // client_data={quantity=5}.
            p["clientData"] = util::JSON::parse("{\"amount\": 5}");
            products.asArray().push_back(p);
        }
        server.commerce().setCatalog("", BUNDLE, products);
        // The queue is reached through a static call and outlives a test, so its state is reloaded
        // before the bundle id is set.
        store().reload();
        store().setBundleId(BUNDLE);
        platform::ProductRequest::setProducts(
            {{"gems.small", "Small gems", "0,99 EUR"}, {"gems.big", "Big gems", "4,99 EUR"}});
        // Last point before the game exists. A fault added here is in force for the game's first
        // request, which a fault added in a test body would miss.
        beforeStart();
        PaymentLuaTest::SetUp();
        ASSERT_TRUE(frameUntil([&] { return game->cloudConfigurationApplied; }));
        // The account's own login, accepted, sets the payment service up.
        ASSERT_TRUE(frameUntil([&] { return game->payment != nullptr; }));
        takeCalls();
    }
    // What the server does from the game's first request on.
    virtual void beforeStart() {}
    // The base goes first, so the game is taken down before the queue it uses is shut down. The
    // queue, the store and the product script are static and would otherwise carry this test's
    // state into the next one.
    void TearDown() override {
        PaymentLuaTest::TearDown();
        qvs::payment::TransactionQueue::shutdown();
        store().reload();
        platform::ProductRequest::resetScript();
    }
    static platform::PaymentQueue& store() { return platform::PaymentQueue::defaultQueue(); }
    // Frames (and the main thread's events) until done, at most 20 s of them.
    bool frameUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all. Callers may pass a condition with side effects, such as collecting answers.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            game->update(0.01f);
            pump();
            // Without the pause the loop would spin at full speed while it waits for the server's
            // replies.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Looks without taking: the answers stay in the Lua table until takeAnswers collects them.
    bool answered() { return game->get<lua::LuaTable>("answers").size() > 0; }
    // The purchases cloudsim credited to the game's one account.
    size_t accountCredits() {
        const util::JSON accounts = server.section("accounts");
        const util::JSON* list = accounts.tryGet("accounts");
        // Anything but exactly one account gives 0, so a stray second account shows up as a
        // missing credit wherever a credit is expected. The key of the single entry is the account
        // id used for the lookup.
        if (!list || list->type() != util::JSON::Type::Object || list->asObject().size() != 1) return 0;
        return server.commerce().purchaseCredits(list->asObject().front().first);
    }
    // Each case's purchase ends in one answer to Lua and is credited at most once.
    template <size_t N>
    void purchaseCases(const struct PurchaseCase (&cases)[N]);
    // Logged in and initialised, the answer taken.
    void initialise() {
        // SetUp has already seen a payment service, so this is a further login on top of it; the
        // approved-purchase test checks that the set-up is not repeated.
        game->onLoginAccepted();
        ASSERT_NE(game->payment, nullptr);
        ASSERT_TRUE(frameUntil([&] { return answered(); }));
        ASSERT_EQ(takeAnswers().size(), 1u);
        ASSERT_EQ(game->paymentState, GameLua::PAYMENT_READY);
    }

    // Outlives TearDown, so the game can still reach its server while it is being taken down.
    cloudsim::Server server{gameSimOptions()};
};

TEST_F(GameCloudServices, AnApprovedPurchaseReachesLuaAndTheWallet) {
    game->onLoginAccepted();
    ASSERT_NE(game->payment, nullptr);
    ASSERT_TRUE(frameUntil([&] { return answered(); }));
    const std::vector<std::string> init = takeAnswers();
    ASSERT_EQ(init.size(), 1u);
    // A search backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". Keys are printed in sorted order: gems.big comes first although SetUp adds
    // gems.small first.
    EXPECT_EQ(init[0].rfind("onPaymentProviderInitializationResponse{catalog={gems.big={client_data={quantity=5},"
                            "price=4,99 EUR},gems.small={client_data={quantity=5},price=0,99 EUR}},status=SUCCESS}",
                            0),
              0u)
        << init[0];

    // The outcome is scripted before the purchase is requested, so that it is there when the
    // payment reaches the store.
    store().scriptPayment({platform::PaymentQueue::APPROVE, 0});
    run("tx = payment_paymentRequestPurchase('gems.small')");
    const std::string tx = text("tx");
    ASSERT_FALSE(tx.empty());
    std::vector<std::string> purchase;
    // Interim answers are allowed here: the loop collects whatever arrives and stops once the
    // newest answer reports success. A final failure would run into the time limit.
    ASSERT_TRUE(frameUntil([&] {
        for (const std::string& a : takeAnswers()) purchase.push_back(a);
        return !purchase.empty() && purchase.back().find("status=SUCCESS") != std::string::npos;
    }));
    EXPECT_EQ(purchase.back().rfind("onPurchaseResponse{iapid=gems.small,receipt_id=", 0), 0u) << purchase.back();
    EXPECT_NE(purchase.back().find("transaction_id=" + tx), std::string::npos);
    EXPECT_TRUE(game->pendingPurchases.empty());

    run("payment_walletFetch()");
    ASSERT_TRUE(frameUntil([&] { return answered(); }));
    const std::vector<std::string> wallet = takeAnswers();
    ASSERT_EQ(wallet.size(), 1u);
    EXPECT_EQ(wallet[0].rfind("onWalletFetchResponse{status=SUCCESS,wallet={1={", 0), 0u) << wallet[0];
    EXPECT_NE(wallet[0].find("iapid=gems.small"), std::string::npos) << wallet[0];
    EXPECT_NE(wallet[0].find("source_type=purchase"), std::string::npos) << wallet[0];
    EXPECT_EQ(accountCredits(), 1u) << "counted once";

    game->onLoginAccepted();
    EXPECT_EQ(services.record.paymentsMade, 1) << "the set-up runs once across two logins";
}

// The catalog answers 503 from the start, before the accepted login's set-up.
struct GameCloudServicesCatalogDown : GameCloudServices {
    // No count is set, unlike in purchaseCases, and the fault lasts through all the tries of the
    // test below.
    void beforeStart() override {
        cloudsim::Fault down;
        down.path = CATALOG_PATH;
        down.kind = cloudsim::Fault::REPLY;
        down.status = 503;
        server.addFault(down);
    }
};

TEST_F(GameCloudServicesCatalogDown, AnInitialisationThatKeepsFailingIsTriedFourTimesThenReported) {
    game->onLoginAccepted();
    ASSERT_NE(game->payment, nullptr);
    // With four tries the loop sees failures 1, 2 and 3, each leaving a retry pending and no
    // answer to Lua. The fourth failure is the one reported after the loop.
    for (uint32_t failure = 1; failure < GameLua::PAYMENT_MAX_TRIES; ++failure) {
        ASSERT_TRUE(frameUntil([&] {
            return game->paymentState == GameLua::PAYMENT_INIT_RETRY_PENDING && game->paymentRetryCount == failure;
        }));
        EXPECT_TRUE(takeAnswers().empty()) << "silent retry";
        // Moves the due time back by one full wait, so the next frame finds the retry due and the
        // test need not sit it out.
        game->paymentRetryTime -= GameLua::PAYMENT_RETRY_WAIT_MS;  // the wait is over
    }
    ASSERT_TRUE(frameUntil([&] { return answered(); }));
    EXPECT_EQ(takeAnswers(),
              std::vector<std::string>{"onPaymentProviderInitializationResponse{reason=UNKNOWN,status=FAILURE}"});
    EXPECT_EQ(game->paymentState, GameLua::PAYMENT_NOT_INITIALIZED);
    // Twenty more frames must leave the request count as it is: after the report the game stops
    // asking by itself.
    const size_t requests = server.count(CATALOG_PATH);
    for (int i = 0; i < 20; ++i) {
        game->update(0.01f);
        pump();
    }
    EXPECT_EQ(server.count(CATALOG_PATH), requests) << "no fifth try";
    EXPECT_TRUE(takeAnswers().empty());
}

struct PurchaseCase {
    const char* name;
    platform::PaymentQueue::Outcome outcome;
    int fault;  // -1 none, else a cloudsim::Fault::Kind on the purchase post
    const char* answerStart;
    // Also decides which status the answer must carry, SUCCESS or FAILURE.
    bool credited;
};

// The store ends these itself, so nothing is credited. Answer keys are sorted, which puts the
// reason before receipt_id; a successful answer starts with iapid and receipt_id and has no reason
// between them.
const PurchaseCase STORE_ENDS[] = {
    {"failed by the store", platform::PaymentQueue::FAIL, -1,
     "onPurchaseResponse{iapid=gems.big,reason=UNKNOWN,receipt_id=", false},
    {"cancelled", platform::PaymentQueue::CANCEL, -1,
     "onPurchaseResponse{iapid=gems.big,reason=USER_CANCEL,receipt_id=", false},
};
// Both must end in success, because the fault hits one post and a later one gets through. In the
// second case the credit already exists when the connection drops, so the repeated post must not
// add another.
const PurchaseCase SERVER_FAULTS[] = {
    {"5xx before the credit", platform::PaymentQueue::APPROVE, cloudsim::Fault::REPLY,
     "onPurchaseResponse{iapid=gems.big,receipt_id=", true},
    {"reset after the credit", platform::PaymentQueue::APPROVE, cloudsim::Fault::RESET,
     "onPurchaseResponse{iapid=gems.big,receipt_id=", true},
};

TEST_F(GameCloudServices, APurchaseTheStoreEndsGivesOneAnswer) { purchaseCases(STORE_ENDS); }

TEST_F(GameCloudServices, AnApprovedPurchaseGivesOneAnswerWhateverTheServerDoes) {
    purchaseCases(SERVER_FAULTS);
}

// Defined down here because the body needs the complete PurchaseCase. All cases of an array run in
// one game and one account, so each also checks that the previous one left nothing pending.
template <size_t N>
void GameCloudServices::purchaseCases(const PurchaseCase (&cases)[N]) {
    initialise();
    size_t credits = 0;
    for (const PurchaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault >= 0) {
            cloudsim::Fault f;
            f.path = PURCHASE_PATH;
            f.kind = static_cast<cloudsim::Fault::Kind>(c.fault);
            f.status = 503;
            // Fails a single post; the repeat is answered normally.
            f.count = 1;
            server.addFault(f);
        }
        store().scriptPayment({c.outcome, c.outcome == platform::PaymentQueue::CANCEL ? 2 : 0});
        run("tx = payment_paymentRequestPurchase('gems.big')");
        ASSERT_FALSE(text("tx").empty());
        std::vector<std::string> answers;
        ASSERT_TRUE(frameUntil([&] {
            for (const std::string& a : takeAnswers()) answers.push_back(a);
            // PENDING and WAITING do not end the wait, yet they stay in the list, so either one
            // would fail the check for exactly one answer below.
            return !answers.empty() && answers.back().find("reason=PENDING") == std::string::npos &&
                   answers.back().find("reason=WAITING") == std::string::npos;
        }));
        // Ten further frames give a late second answer the chance to appear before the answers are
        // counted.
        for (int i = 0; i < 10; ++i) {
            game->update(0.01f);
            pump();
        }
        for (const std::string& a : takeAnswers()) answers.push_back(a);
        ASSERT_EQ(answers.size(), 1u) << answers.back();
        EXPECT_EQ(answers[0].rfind(c.answerStart, 0), 0u) << answers[0];
        EXPECT_NE(answers[0].find(c.credited ? "status=SUCCESS" : "status=FAILURE"), std::string::npos) << answers[0];
        if (c.credited) ++credits;
        // The total runs across the cases: 1 then 2 for the server faults, 0 and 0 for the store's
        // own endings.
        EXPECT_EQ(accountCredits(), credits) << "never counted twice";
        EXPECT_TRUE(game->pendingPurchases.empty());
    }
}

TEST_F(GameCloudServices, AStickerIsDownloadedThroughTheAssetService) {
    server.assets().addAsset("xpromo_arrowfarm.png", "sticker bytes");
    services.script.loggedIn = true;
    game->wexelAccount->initializeIdentity();
    run("xpromo_loadSticker('farm')");
    run("loading = xpromo_isStickerBeingLoaded()");
    // Checked before any frame has run: the load counts as started as soon as the native returns.
    EXPECT_TRUE(game->get<bool>("loading"));
    // State 0 means that no load is running, which holds after success and after failure alike.
    // The separate loaded query tells the two apart.
    ASSERT_TRUE(frameUntil([&] { return game->stickerState == 0; }));
    run("loaded = xpromo_isStickerLoaded('farm')");
    EXPECT_TRUE(game->get<bool>("loaded"));
    ASSERT_FALSE(context.imagesCreated.empty());
    // The sticker name 'farm' became the asset name xpromo_arrowfarm.png, and 13 is the length of
    // "sticker bytes".
    EXPECT_EQ(context.imagesCreated.back(), (std::pair<std::string, size_t>("xpromo_arrowfarm.png", 13)));

    // The server has no such asset, so the load has to end by itself and leave the sticker
    // unloaded.
    run("xpromo_loadSticker('missing')");
    ASSERT_TRUE(frameUntil([&] { return game->stickerState == 0; }));
    run("loaded = xpromo_isStickerLoaded('missing')");
    EXPECT_FALSE(game->get<bool>("loaded"));
}

TEST_F(GameCloudServices, TheDeviceTokenIsRegisteredAtThePushService) {
    game->onDeviceTokenReceived("device-token-1");
    ASSERT_TRUE(frameUntil([&] { return server.sessions().pushDevices().asArray().size() == 1; }));
    EXPECT_EQ(server.sessions().pushDevices()[0]["messageToken"].asString(), "device-token-1");
    // Turning notifications off in Lua must also take the registration back at the server.
    run("setNotificationsEnabled(false)");
    ASSERT_TRUE(frameUntil([&] { return server.sessions().unregisterCount() == 1; }));
}

}  // namespace
}  // namespace gameluatest
