// The payment bridge's start-up, retries and catalog over the scripted payment
// service.
#include "PaymentFixture.h"

namespace gameluatest {
namespace {

using Pay = services::ScriptedPayment;

// Each request made without a service adds one to the count and leaves state 2, so login() starts
// with two tries already used. The error on the first real request makes three and is retried
// silently; the error on the second makes four, which resets the state to 0 and sends the FAILURE
// answer.
TEST_F(PaymentTest, InitialisationRequestsBeforeTheLoginCountTowardsTheFourTries) {
    run("payment_providerInitialize() payment_providerInitialize()");
    EXPECT_EQ(game->paymentRetryCount, 2u);
    EXPECT_EQ(game->paymentState, 2);
    // Login finds state 2, so it starts the request without resetting the count. A start from
    // state 0 sets the count to zero.
    Pay& pay = login();
    EXPECT_EQ(services.record.paymentBundleId, "org.plumora.full");
    ASSERT_EQ(pay.inits.size(), 1u);
    EXPECT_EQ(game->paymentState, 1);
    EXPECT_EQ(game->paymentRetryCount, 2u) << "from state 2 the count stays";
    pay.inits.back().onError(0, "down");
    EXPECT_EQ(game->paymentState, 2);
    EXPECT_TRUE(takeAnswers().empty()) << "silent retry";
    // The wait must be longer than 15000 ms, so 15001 is the smallest step that lets the retry go
    // out.
    clock.advanceMillis(15001);
    game->paymentRetryStep();
    ASSERT_EQ(pay.inits.size(), 2u);
    pay.inits.back().onError(0, "down");
    EXPECT_EQ(game->paymentState, 0);
    EXPECT_EQ(takeAnswers(),
              std::vector<std::string>{"onPaymentProviderInitializationResponse{reason=UNKNOWN,status=FAILURE}"});
}

// States 1 to 5 must leave both the state and the number of requests alone; the one request
// counted here is the one login() made. From state 0 the call begins afresh.
TEST_F(PaymentTest, ProviderInitializeStartsOnlyFromStateZero) {
    Pay& pay = login();
    for (int state = 1; state <= 5; ++state) {
        game->paymentState = state;
        run("payment_providerInitialize()");
        EXPECT_EQ(game->paymentState, state);
        EXPECT_EQ(pay.inits.size(), 1u) << state;
    }
    game->paymentState = 0;
    // A leftover product and a count of 3 are planted so that the reset shows: the start must
    // empty the list and bring the count back to 0.
    game->products = {qvs::Payment::Product("old", "", "")};
    game->paymentRetryCount = 3;
    run("payment_providerInitialize()");
    EXPECT_EQ(game->paymentState, 1);
    EXPECT_EQ(game->paymentRetryCount, 0u);
    EXPECT_TRUE(game->products.empty());
    EXPECT_EQ(pay.inits.size(), 2u);
}

// The same callback is answered twice and only the state differs. In state 2 the success must
// change nothing; in state 1 it loads the catalog, moves to state 3 and answers the script.
TEST_F(PaymentTest, SuccessOutsideStateOneIsIgnored) {
    Pay& pay = login();
    // The catalog is filled before the late answer, so an empty product list afterwards shows that
    // the answer was ignored, not that there was nothing to load.
    pay.catalog = {qvs::Payment::Product("gems", "0,99", "")};
    game->paymentState = 2;
    pay.inits.back().onText("late");
    EXPECT_EQ(game->paymentState, 2);
    EXPECT_TRUE(game->products.empty());
    EXPECT_TRUE(takeAnswers().empty());
    game->paymentState = 1;
    pay.inits.back().onText("ok");
    EXPECT_EQ(game->paymentState, 3);
    EXPECT_EQ(takeAnswers(), std::vector<std::string>{
                                 "onPaymentProviderInitializationResponse{catalog={gems={price=0,99}},status=SUCCESS}"});
}

// The missing table costs only the answer. State 3 is still reached, and the catalog fetch below
// depends on that because it runs in no other state tried here.
TEST_F(PaymentTest, AnswersWithoutAPaymentTableAreDroppedWithAWarning) {
    Pay& pay = login();
    run("Payment = nil");
    pay.catalog = {qvs::Payment::Product("gems", "0,99", "")};
    iotest::LogCapture log;
    pay.inits.back().onText("ok");
    EXPECT_EQ(game->paymentState, 3) << "the service is ready all the same";
    EXPECT_TRUE(log.has(lang::log::WARNING, "No Payment table for onPaymentProviderInitializationResponse"));
    run("payment_catalogFetch()");
    // Stops the test if no fetch was made, since back() on an empty list is undefined.
    ASSERT_FALSE(pay.catalogFetches.empty());
    pay.catalogFetches.back().onText("ok");
    EXPECT_TRUE(log.has(lang::log::WARNING, "No Payment table for onCatalogFetchResponse"));
}

// The limit is exclusive: at 15000 ms nothing is sent, at 15001 ms the second request goes out.
// update() gets 0 each time, so the wait is measured on the clock and not on the frame time passed
// in.
TEST_F(PaymentTest, RetriesWaitMoreThanFifteenSeconds) {
    Pay& pay = login();
    pay.inits.back().onError(0, "");
    clock.advanceMillis(15000);
    game->update(0);
    EXPECT_EQ(pay.inits.size(), 1u) << "15000 ms: still waiting";
    clock.advanceMillis(1);
    game->update(0);
    EXPECT_EQ(pay.inits.size(), 2u);
    EXPECT_EQ(game->paymentState, 1);
    // The retry has moved the state to 1, so another update at the same clock time must not send a
    // third request.
    game->update(0);
    EXPECT_EQ(pay.inits.size(), 2u) << "one retry per failure";
}

// A fetch has its own run of four tries. Three failures are silent, each going to state 5 and
// then, after the wait, to state 4 with a new request. The fourth is reported and returns to state
// 3, not 0, because the service itself is still initialised.
TEST_F(PaymentTest, CatalogFetchRunsOnlyWhenReadyAndReportsTheFourthFailure) {
    Pay& pay = ready();
    for (int state : {4, 5}) {
        game->paymentState = state;
        run("payment_catalogFetch()");
        EXPECT_TRUE(pay.catalogFetches.empty()) << state;
    }
    game->paymentState = 3;
    // A stale count of 2 would make the second failure the last one; the script's fetch has to
    // reset it to 0 first.
    game->paymentRetryCount = 2;
    run("payment_catalogFetch()");
    ASSERT_EQ(pay.catalogFetches.size(), 1u);
    EXPECT_EQ(game->paymentRetryCount, 0u);
    // The first fetch leaves the state at 3. Only a retried one runs in state 4.
    EXPECT_EQ(game->paymentState, 3);
    for (int failure = 1; failure <= 3; ++failure) {
        pay.catalogFetches.back().onError(0, "");
        EXPECT_EQ(game->paymentState, 5) << failure;
        EXPECT_TRUE(takeAnswers().empty());
        clock.advanceMillis(15001);
        game->paymentRetryStep();
        EXPECT_EQ(game->paymentState, 4);
        // One request from the script plus one for each retry: after failure 3 there are four.
        ASSERT_EQ(pay.catalogFetches.size(), static_cast<size_t>(failure + 1));
    }
    pay.catalogFetches.back().onError(0, "");
    EXPECT_EQ(game->paymentState, 3);
    EXPECT_EQ(takeAnswers(), std::vector<std::string>{"onCatalogFetchResponse{reason=UNKNOWN,status=FAILURE}"});

    // A retried fetch that succeeds is ready again.
    game->paymentState = 4;
    pay.catalog = {qvs::Payment::Product("a", "1", "")};
    pay.catalogFetches.back().onText("");
    EXPECT_EQ(game->paymentState, 3);
    EXPECT_EQ(takeAnswers(), std::vector<std::string>{"onCatalogFetchResponse{catalog={a={price=1}},status=SUCCESS}"});
}

// Two products share the id "gems", and the first must win: price 0,99 with quantity 3, not 9,99.
// A text amount, a missing amount and broken JSON each keep the product but give it no
// client_data.
TEST_F(PaymentTest, TheCatalogTableKeepsTheFirstProductOfAnIdAndItsClientData) {
    ready({qvs::Payment::Product("gems", "0,99", "{\"amount\": 3}"), qvs::Payment::Product("gems", "9,99", ""),
           qvs::Payment::Product("text", "1", "{\"amount\": \"3\"}"),
           qvs::Payment::Product("none", "2", "{\"other\": 1}"), qvs::Payment::Product("bad", "3", "{amount")});
    // The fixture's show() sorts keys as text, so "bad" comes first although it was added last.
    EXPECT_EQ(eval("payment_getCatalog()"),
              "{bad={price=3},gems={client_data={quantity=3},price=0,99},none={price=2},text={price=1}}");
    // The products are still loaded, but outside the ready state the script gets an empty table.
    game->paymentState = 2;
    EXPECT_EQ(eval("payment_getCatalog()"), "{}");
}

TEST_F(PaymentTest, ClientDataReadsOnlyANumberAmount) {
    struct Case {
        const char* json;
        bool read;
        float quantity;
    };
    // A fraction is cut off, so 2.9 reads as 2, and negative numbers pass. A quoted number, null,
    // a missing key, a non-object and broken JSON are all refused without an exception.
    const Case cases[] = {
        {"{\"amount\": 3}", true, 3},      {"{\"amount\": 2.9}", true, 2},  {"{\"amount\": -4}", true, -4},
        {"{\"amount\": \"3\"}", false, 0}, {"{\"amount\": null}", false, 0}, {"{}", false, 0},
        {"[3]", false, 0},                 {"3", false, 0},                 {"", false, 0},
        {"{\"amount\": 3", false, 0},      {"not json", false, 0},
    };
    for (const Case& c : cases) {
        // A new table for each case keeps a quantity written by an earlier one from hiding a
        // failed read.
        lua::LuaTable t(state.ptr());
        EXPECT_EQ(GameLua::readClientData(c.json, t), c.read) << c.json;
        if (c.read) {
            EXPECT_EQ(t.get<float>("quantity"), c.quantity) << c.json;
        } else {
            EXPECT_TRUE(t.isNil("quantity")) << c.json;
        }
    }
}

// Without a service every query answers false instead of failing. After login the service counts
// as enabled while initialisation is in progress; after the success it counts as initialised.
TEST_F(PaymentTest, SmallQueriesFollowTheState) {
    EXPECT_EQ(eval("{payment_isPaymentEnabled(), payment_providerInitialized(), payment_isRestoreAutomatic(),"
                   " payment_isPaymentPurchaseLimitReached(), payment_isProviderInitialisationInProgress()}"),
              "{1=false,2=false,3=false,4=false,5=false}");
    Pay& pay = login();
    EXPECT_EQ(eval("{payment_isPaymentEnabled(), payment_providerInitialized(), payment_isRestoreAutomatic(),"
                   " payment_isPaymentPurchaseLimitReached(), payment_isProviderInitialisationInProgress()}"),
              "{1=true,2=false,3=false,4=false,5=true}");
    pay.inits.back().onText("");
    // The value 2 is not zero and still reads as false, while 1 reads as true, so a plain non-zero
    // test of flags would fail here.
    pay.flags = 2;
    EXPECT_EQ(eval("{payment_providerInitialized(), payment_isRestoreAutomatic(), payment_isPaymentPurchaseLimitReached()}"),
              "{1=true,2=false,3=false}");
    pay.flags = 1;
    pay.enabled = false;
    EXPECT_EQ(eval("{payment_isPaymentEnabled(), payment_isRestoreAutomatic()}"), "{1=false,2=true}");
}

// The first call comes before the identity is logged in and must make nothing. The last repeats an
// accepted login and must keep the existing service, to which callers may already hold references.
TEST_F(PaymentTest, TheSetUpRunsOnceAndNeedsALoggedInIdentityAndCloudServices) {
    game->onLoginAccepted();
    EXPECT_EQ(services.record.paymentsMade, 0) << "not logged in";
    login();
    game->onLoginAccepted();
    EXPECT_EQ(services.record.paymentsMade, 1) << "the service is never replaced";
}

TEST_F(PaymentTest, ASetUpThatThrowsLeavesTheBridgeWithoutService) {
    // The login steps are written out because login() expects a service and dereferences it, and
    // here none is made.
    services.script.paymentThrows = true;
    services.script.loggedIn = true;
    game->wexelAccount->initializeIdentity();
    EXPECT_NO_THROW(game->onLoginAccepted());
    EXPECT_EQ(game->payment, nullptr);
    EXPECT_EQ(game->paymentState, 0);
    // Before the service: nothing to fetch or consume, no purchase.
    run("payment_walletFetch() payment_consumeVoucher('v') tx = payment_paymentRequestPurchase('gems')");
    EXPECT_EQ(text("tx"), "");
}

// Derives from GameLuaTest directly, since the payment fixture's SetUp already makes a game with
// the default model.
struct DesktopPayment : GameLuaTest {};

TEST_F(DesktopPayment, NoPaymentOnDesktopModels) {
    for (const char* model : {"windows", "osx"}) {
        makeGame(model);
        services.script.loggedIn = true;
        game->wexelAccount->initializeIdentity();
        game->onLoginAccepted();
        EXPECT_EQ(game->payment, nullptr) << model;
        // The login flag is cleared and the game let go so that the next model starts logged out,
        // without a game from the previous round.
        services.script.loggedIn = false;
        game = nullptr;
    }
}

}  // namespace
}  // namespace gameluatest
