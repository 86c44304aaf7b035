// Nothing lost, nothing granted twice: faults on the purchase post before and
// after the credit, restarts between purchase and post and between credit and
// finish; every wallet call ends in one callback under faults.
#include "CommerceFixture.h"

#include <net/TransportSettings.h>

namespace {

using commercetest::Calls;
using commercetest::PURCHASE_PATH;
namespace pay = qvs::payment;

// Adds nothing to CommerceFixture; the tests use its simulated server and store, the payment
// service and the init recorder. The purchase tests check an outcome from independent sides:
// callbacks recorded in a Calls, posts and credits counted by the server, and finishes counted by
// the store.
class Robustness : public commercetest::CommerceFixture {};

TEST_F(Robustness, FaultsOnThePostCreditOnceAndReportOnce) {
    // The 1500 ms of the DELAY row must stay well above this timeout: the client then gives up at
    // about 400 ms, while the first post can still be credited afterwards.
    net::setDefaultIdleTimeoutMillis(400);
    ASSERT_TRUE(initialize());
    const struct {
        const char* name;
        cloudsim::Fault::Kind kind;
        int status;
        int ms;
    } cases[] = {
        {"reset after the credit", cloudsim::Fault::RESET, 0, 0},
        {"cut answer after the credit", cloudsim::Fault::CLOSE_AFTER, 0, 0},
        {"5xx before the credit", cloudsim::Fault::REPLY, 503, 0},
        // Transient refusals: the receipt stays queued and the store's transaction open.
        {"request timeout before the credit", cloudsim::Fault::REPLY, 408, 0},
        {"too many requests before the credit", cloudsim::Fault::REPLY, 429, 0},
        {"unreadable answer, not credited", cloudsim::Fault::MALFORMED, 0, 0},
        {"timeout before the credit", cloudsim::Fault::STALL, 0, 0},
        {"timeout, credited late", cloudsim::Fault::DELAY, 0, 1500},
    };
    // Server and store live through the whole loop, so this is a running total: 1 after the first
    // row, 8 after the last.
    size_t credits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cloudsim::Fault f;
        f.path = PURCHASE_PATH;
        f.kind = c.kind;
        // One fault per row, so that a repeated post can get a healthy answer.
        f.count = 1;
        f.status = c.status;
        f.ms = c.ms;
        f.bytes = 5;
        server.addFault(f);
        // The server's count runs on across the rows; the difference taken below leaves only this
        // row's posts.
        const size_t postsBefore = server.count(PURCHASE_PATH);
        Calls r;
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id,
                                            r.onInfo()),
                  0);
        // finishCount is keyed by the store's id, while purchaseProduct hands out our own
        // transaction id.
        const std::string storeId = storeIdOf(id);
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        // pumpUntil returns at the first callback. Without more pumping here, a second callback or
        // a late answer would come after the checks and go unnoticed.
        settle();
        EXPECT_EQ(r.total(), 1);
        EXPECT_EQ(r.successes, 1);
        ASSERT_EQ(r.purchases.size(), 1u);  // the final status, once
        EXPECT_EQ(r.purchases[0].getStatus(), pay::PURCHASE_SUCCEEDED);
        // The faulted post and at least one repeat. It is a lower bound because further retries
        // are allowed; granting once is checked by the credits below.
        EXPECT_GE(server.count(PURCHASE_PATH) - postsBefore, 2u);
        // Exactly one more credit per row, also where the first post was already credited and the
        // same receipt came again.
        EXPECT_EQ(server.commerce().purchaseCredits(""), ++credits);
        EXPECT_EQ(store().finishCount(storeId), 1);
    }
    // These purchases had a live caller. Delivery through initialize's listener as well would be a
    // second report.
    EXPECT_TRUE(init.purchases.empty());
}

// A definitive refusal of the receipt is the verdict: reported once, not posted
// again, the store's transaction finished.
TEST_F(Robustness, ADefinitiveRefusalFailsThePurchaseAndFinishesIt) {
    ASSERT_TRUE(initialize());
    reply(PURCHASE_PATH, 403, "");
    Calls r;
    std::string id;
    ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
              0);
    const std::string storeId = storeIdOf(id);
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.total(), 1);
    EXPECT_EQ(r.successes, 0);
    // The refusal still delivers one purchase record, so the caller gets a final status and not
    // only an error.
    ASSERT_EQ(r.purchases.size(), 1u);
    EXPECT_EQ(r.purchases[0].getStatus(), pay::PURCHASE_FAILED);
    // Unlike 408 and 429 in the table above, which need at least two posts, a 403 ends the matter
    // with the first.
    EXPECT_EQ(server.count(PURCHASE_PATH), 1u);
    EXPECT_EQ(server.commerce().purchaseCredits(""), 0u);
    EXPECT_EQ(store().finishCount(storeId), 1);
}

// The store has taken the purchase, but the run ends before its report is handled. The next run
// has to pick up the open purchase and deliver it through init, because the callbacks in first
// belong to the run that ended.
TEST_F(Robustness, RestartBetweenPurchaseAndPostDeliversOnceThroughInitialize) {
    ASSERT_TRUE(initialize());
    Calls first;
    std::string id;
    ASSERT_EQ(payment().purchaseProduct(product("gems.big"), first.onInfoSuccess(), first.onInfoError(), id,
                                        first.onInfo()),
              0);
    const std::string storeId = storeIdOf(id);
    restart();  // before the store's report was pumped: nothing posted yet
    EXPECT_EQ(server.count(PURCHASE_PATH), 0u);
    ASSERT_TRUE(initialize());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !init.purchases.empty(); }));
    settle();
    ASSERT_EQ(init.purchases.size(), 1u);
    EXPECT_EQ(init.purchases[0].getStatus(), pay::PURCHASE_SUCCEEDED);
    EXPECT_EQ(init.purchases[0].getTransactionId(), id);  // the journal kept our id
    EXPECT_EQ(first.total(), 0);                          // that run is over
    EXPECT_EQ(server.commerce().purchaseCredits(""), 1u);
    EXPECT_EQ(store().finishCount(storeId), 1);
    // A further restart delivers nothing again.
    restart();
    // Drops the purchase recorded by the second run; otherwise the check for an empty list would
    // see the old delivery.
    init = Calls();
    ASSERT_TRUE(initialize());
    settle();
    EXPECT_TRUE(init.purchases.empty());
    // The count spans all three runs: the single post is the one made by the second.
    EXPECT_EQ(server.count(PURCHASE_PATH), 1u);
}

// The server has granted the purchase, but the client does not know it and the store's transaction
// is still open. The next run must post the receipt again to get an answer, and the server must
// not credit it twice.
TEST_F(Robustness, RestartBetweenCreditAndFinishGrantsOnce) {
    ASSERT_TRUE(initialize());
    fault(PURCHASE_PATH, cloudsim::Fault::RESET);  // credited, answer lost
    Calls first;
    std::string id;
    ASSERT_EQ(payment().purchaseProduct(product("gems.small"), first.onInfoSuccess(), first.onInfoError(), id,
                                        first.onInfo()),
              0);
    const std::string storeId = storeIdOf(id);
    // Waits on the server's side, because the client gets no callback that would show the credit.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return server.commerce().purchaseCredits("") == 1; }));
    settle();  // the failed answer arrives; the retry waits for its backoff
    // A reset does not tell whether the credit happened, so neither success nor failure may be
    // reported yet.
    EXPECT_EQ(first.total(), 0);
    restart();
    ASSERT_TRUE(initialize());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !init.purchases.empty(); }));
    settle();
    ASSERT_EQ(init.purchases.size(), 1u);
    EXPECT_EQ(init.purchases[0].getStatus(), pay::PURCHASE_SUCCEEDED);
    // One post per run: the first was credited and lost its answer, the second brought the answer
    // but no new credit.
    EXPECT_EQ(server.count(PURCHASE_PATH), 2u);
    EXPECT_EQ(server.commerce().purchaseCredits(""), 1u);
    EXPECT_EQ(store().finishCount(storeId), 1);
    bool open = false;
    // Looks at all the store's transactions, not just storeId, so one left open under another id
    // is caught too.
    for (const auto& t : store().transactions()) open = open || !t.finished;
    EXPECT_FALSE(open);
}

TEST_F(Robustness, WalletCallsEndInOneCallbackUnderFaults) {
    net::setDefaultIdleTimeoutMillis(400);
    ASSERT_TRUE(initialize());
    const cloudsim::Fault::Kind kinds[] = {cloudsim::Fault::RESET, cloudsim::Fault::MALFORMED, cloudsim::Fault::STALL,
                                           cloudsim::Fault::CLOSE_AFTER};
    for (const auto kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const char* paths[] = {"/wallet/1/apps/app/vouchers", "/wallet/1/apps/app/codes/redeem",
                               "/wallet/1/apps/app/vouchers/consume", "/catalog/1/apps/app/products"};
        for (const char* path : paths) fault(path, kind, 1, 3);
        // One recorder per call: with a shared one, a doubled callback of one call could hide the
        // missing callback of another.
        Calls w, c, v, k;
        payment().fetchWallet(w.onText(), w.onError());
        payment().redeemCode("X", [&](const std::string&, const std::string&) { ++c.successes; }, c.onError());
        payment().consumeVoucher(qvs::Payment::Voucher("v", "p", true, "", 0, ""), v.onText(), v.onError());
        payment().fetchCatalog(k.onText(), k.onError());
        // All four calls are started before this pump, so they are in flight together; the wait
        // ends only when each has reported.
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return w.total() && c.total() && v.total() && k.total(); }, 8000));
        settle();
        for (const Calls* r : {&w, &c, &v, &k}) {
            EXPECT_EQ(r->total(), 1);
            // A consume reads no body: a 200 whatever its text is the server's yes.
            if (r != &v || kind != cloudsim::Fault::MALFORMED) {
                // Under MALFORMED the consume is held only to its single callback; the other three
                // calls must fail under each of the four kinds.
                EXPECT_EQ(r->successes, 0);
            }
        }
    }
}

}  // namespace
