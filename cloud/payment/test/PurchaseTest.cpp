// Purchases against cloudsim through the store stand-in: each script's final
// status, the receipt, the voucher and the store's finish; deferred and
// waiting purchases; the refusal codes; one receipt posted at a time.
#include "CommerceFixture.h"

#include <lang/Clock.h>
#include <util/JSON.h>

namespace {

using commercetest::Calls;
using platform::PaymentQueue;
using qvs::payment::TransactionStatus;
namespace pay = qvs::payment;

class Purchases : public commercetest::CommerceFixture {};

// Runs four outcomes through the same service and checks each from three sides: the callbacks, the
// store's finish count and the server's credits.
TEST_F(Purchases, EachStoreScriptEndsInOneFinalStatus) {
    ASSERT_TRUE(initialize());
    // The code of the approved case is never compared, since onError does not run there.
    // STORE_ERROR marks endings without a server verdict, REFUSED the corrupt receipt that the
    // server turned down.
    const struct {
        const char* name;
        PaymentQueue::Outcome outcome;
        int storeError;
        bool corruptReceipt;
        TransactionStatus status;
        bool success;
        int code;  // onError's code
        size_t credits;
    } cases[] = {
        {"approve", PaymentQueue::APPROVE, 0, false, pay::PURCHASE_SUCCEEDED, true, -1, 1},
        {"cancel", PaymentQueue::CANCEL, 0, false, pay::PURCHASE_CANCELED, false, qvs::Payment::STORE_ERROR, 0},
        {"fail", PaymentQueue::FAIL, 5, false, pay::PURCHASE_FAILED, false, qvs::Payment::STORE_ERROR, 0},
        {"corrupt receipt", PaymentQueue::APPROVE, 0, true, pay::PURCHASE_FAILED, false, qvs::Payment::REFUSED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server, so the credits are compared as a difference from this count
        // and not as a total.
        const size_t creditsBefore = server.commerce().purchaseCredits("");
        store().scriptPayment({c.outcome, c.storeError});
        store().setReceiptCorrupt(c.corruptReceipt);
        Calls r;
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id,
                                            r.onInfo()),
                  0);
        EXPECT_FALSE(id.empty());
        // Read before pumping: storeIdOf searches the queue, and a finished transaction is no
        // longer there, so a later call would return an empty string.
        const std::string storeId = storeIdOf(id);
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        settle();
        ASSERT_EQ(r.total(), 1);
        EXPECT_EQ(r.successes, c.success ? 1 : 0);
        if (!c.success) {
            EXPECT_EQ(r.code, c.code);
        }
        ASSERT_EQ(r.ends.size(), 1u);
        EXPECT_EQ(r.ends[0].getStatus(), c.status);
        EXPECT_EQ(r.ends[0].getTransactionId(), id);
        EXPECT_EQ(r.ends[0].getProductId(), "gems.small");
        ASSERT_FALSE(r.purchases.empty());
        // Only the last onPurchase status is checked, because earlier ones may come before it. The
        // final status goes to onPurchase as well as to the end callback.
        EXPECT_EQ(r.purchases.back().getStatus(), c.status);
        EXPECT_EQ(r.ends[0].getReceiptId().empty(), !c.success);
        // A failed or cancelled purchase is finished with the store exactly once too, and leaves
        // the queue just like an approved one.
        EXPECT_EQ(store().finishCount(storeId), 1);
        EXPECT_FALSE(pay::TransactionQueue::start().contains(id));
        EXPECT_EQ(server.commerce().purchaseCredits("") - creditsBefore, c.credits);
        // These statuses belong to a call, so none of them may reach the onPurchase given to
        // initialize.
        EXPECT_TRUE(init.purchases.empty());
        store().setReceiptCorrupt(false);
    }
    // The approved purchase's voucher is in the next wallet, with its receipt id.
    Calls w;
    // The wallet is fetched again to see the voucher. Of the four purchases above only the
    // approved one may have left one.
    payment().fetchWallet(w.onText(), w.onError());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return w.total() > 0; }));
    ASSERT_EQ(w.successes, 1);
    const auto vouchers = payment().getVouchers();
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_EQ(vouchers[0].getProductId(), "gems.small");
    EXPECT_EQ(vouchers[0].getSourceType(), 0);
    EXPECT_EQ(vouchers[0].getClientData(), "{\"gems\":5}");
    EXPECT_FALSE(vouchers[0].getSourceId().empty());
}

TEST_F(Purchases, PostCarriesReceiptTokenAndAccountHash) {
    ASSERT_TRUE(initialize());
    Calls r;
    std::string id;
    ASSERT_EQ(payment().purchaseProduct(product("gems.big"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()), 0);
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    std::vector<cloudsim::Exchange> posts;
    for (const auto& x : server.journal())
        if (x.path == commercetest::PURCHASE_PATH) posts.push_back(x);
    // Exactly one post is expected, so the body read below must be that of this purchase.
    ASSERT_EQ(posts.size(), 1u);
    const util::JSON body = util::JSON::parse(posts[0].body);
    EXPECT_EQ(body.getString("productId"), "gems.big");
    // The fixture makes each token from "tok-" and the product id, so this value shows that the
    // token was looked up for the product bought.
    EXPECT_EQ(body.getString("token"), "tok-gems.big");
    EXPECT_EQ(body.getString("transactionId"), id);
    EXPECT_FALSE(body.getBool("restore"));
    EXPECT_EQ(posts[0].header("X-Access-Token"), session->getCurrentAccessToken());
    // sha256("") in lower-case hex: the device account has an empty id.
    const auto all = store().transactions();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().userName, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A new purchase has no original store id, so the post carries the id of the store's own
    // transaction.
    EXPECT_EQ(body.getString("storeTransactionId"), all.back().id);
}

// Runs the same deferral twice, approved and then declined. In both the later decision must reach
// the callbacks of the first call under the same transaction id.
TEST_F(Purchases, DeferredThenApprovedKeepsItsTransaction) {
    ASSERT_TRUE(initialize());
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approved" : "declined");
        store().scriptPayment({PaymentQueue::DEFER, 0});
        Calls r;
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id,
                                            r.onInfo()),
                  0);
        // Waits for onPurchase and not for an end callback: pending is not a final status, so
        // transactionUpdated reports it and keeps the call registered.
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return !r.purchases.empty(); }));
        settle();
        EXPECT_EQ(r.purchases[0].getStatus(), pay::PURCHASE_PENDING);
        EXPECT_EQ(r.total(), 0);
        const std::string storeId = storeIdOf(id);
        // While the decision is open the store's transaction must stay unfinished. The id can
        // still be read here because the transaction is still in the queue.
        EXPECT_EQ(store().finishCount(storeId), 0);
        if (approve)
            store().approveDeferred(storeId);
        else
            store().declineDeferred(storeId);
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        settle();
        ASSERT_EQ(r.ends.size(), 1u);
        EXPECT_EQ(r.ends[0].getStatus(), approve ? pay::PURCHASE_SUCCEEDED : pay::PURCHASE_FAILED);
        EXPECT_EQ(r.ends[0].getTransactionId(), id);
        EXPECT_EQ(r.successes, approve ? 1 : 0);
        EXPECT_EQ(store().finishCount(storeId), 1);
    }
}

TEST_F(Purchases, WaitingIsPostedAgainAfterThirtySecondsAndNotFinishedMeanwhile) {
    lang::clock::ManualClock clock(1000000);
    ASSERT_TRUE(initialize());
    // Two WAITING answers are scripted. The third post finds no script left and is judged
    // normally, which ends the purchase.
    server.commerce().scriptPurchaseAnswers({"WAITING", "WAITING"});
    Calls r;
    std::string id;
    ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
              0);
    const std::string storeId = storeIdOf(id);
    // Each round sees one more post and then moves the clock by 29900 + 100 = 30000 ms. After
    // 29900 ms the count must not have changed; the last 100 ms make the next post due, and the
    // next pump sends it.
    for (size_t waits = 1; waits <= 2; ++waits) {
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.purchases.size() == waits; }));
        settle();
        EXPECT_EQ(r.purchases.back().getStatus(), pay::PURCHASE_WAITING);
        EXPECT_EQ(server.count(commercetest::PURCHASE_PATH), waits);
        EXPECT_EQ(store().finishCount(storeId), 0);
        clock.advanceMillis(29900);
        settle();
        EXPECT_EQ(server.count(commercetest::PURCHASE_PATH), waits);  // not before 30 s
        clock.advanceMillis(100);
    }
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.successes, 1);
    EXPECT_EQ(r.ends[0].getStatus(), pay::PURCHASE_SUCCEEDED);
    // Two waiting answers and one final answer make three posts, yet the store is finished once
    // and the server credits one purchase.
    EXPECT_EQ(server.count(commercetest::PURCHASE_PATH), 3u);
    EXPECT_EQ(store().finishCount(storeId), 1);
    EXPECT_EQ(server.commerce().purchaseCredits(""), 1u);
}

TEST_F(Purchases, ServerVerdictsOtherThanSuccess) {
    ASSERT_TRUE(initialize());
    // The last answer is a status name the client does not know. It has to end as PURCHASE_FAILED
    // and not leave the purchase open.
    const struct {
        const char* answer;
        TransactionStatus status;
    } cases[] = {{"FAILED", pay::PURCHASE_FAILED},
                 {"EXPIRED", pay::PURCHASE_EXPIRED},
                 {"REFUNDED", pay::PURCHASE_REFUNDED},
                 {"SOMETHING_NEW", pay::PURCHASE_FAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        server.commerce().scriptPurchaseAnswers({c.answer});
        Calls r;
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id,
                                            r.onInfo()),
                  0);
        const std::string storeId = storeIdOf(id);
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        settle();
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.total(), 1);
        // All four are verdicts from the server, so the code is REFUSED while the Info keeps the
        // exact status. The store's transaction is finished as well, though nothing was credited.
        EXPECT_EQ(r.code, qvs::Payment::REFUSED);
        EXPECT_EQ(r.ends[0].getStatus(), c.status);
        EXPECT_EQ(store().finishCount(storeId), 1);
    }
    EXPECT_EQ(server.commerce().purchaseCredits(""), 0u);
}

// The steps follow the order of the checks in purchaseProduct: each one puts right the condition
// refused before it, so that the next check is the one that answers.
TEST_F(Purchases, RefusalCodes) {
    Calls r;
    // Given a value beforehand so that a refusal writing to it would show at the end.
    std::string id = "untouched";
    EXPECT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
              1);
    ASSERT_TRUE(initialize());
    store().setCanMakePayments(false);
    EXPECT_FALSE(payment().isEnabled());
    EXPECT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
              2);
    store().setCanMakePayments(true);
    EXPECT_TRUE(payment().isEnabled());
    EXPECT_EQ(payment().purchaseProduct(product("gems.small"), nullptr, r.onInfoError(), id, r.onInfo()), 3);
    EXPECT_EQ(payment().purchaseProduct(product("gems.small"), r.onInfoSuccess(), nullptr, id, r.onInfo()), 3);
    // The catalog left this product out, so product() builds one from the bare id, and the lookup
    // among the store's products then fails.
    EXPECT_EQ(payment().purchaseProduct(product("not.in.store"), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
              4);
    EXPECT_EQ(id, "untouched");
    settle();
    EXPECT_EQ(r.total(), 0);
    // A refused purchase must not reach the store at all, nor run a callback later, which the
    // pumps above would have shown.
    EXPECT_TRUE(store().transactions().empty());
}

TEST_F(Purchases, ReceiptsArePostedOneAtATime) {
    ASSERT_TRUE(initialize());
    // The delay covers three requests, one for each purchase, so every post is slow and not just
    // the first.
    cloudsim::Fault slow;
    slow.path = commercetest::PURCHASE_PATH;
    slow.kind = cloudsim::Fault::DELAY;
    slow.ms = 150;
    slow.count = 3;
    server.addFault(slow);
    Calls r[3];
    // Taken by reference, because the callbacks keep the address of their Calls object and must
    // count into the array itself.
    for (Calls& c : r) {
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product("gems.small"), c.onInfoSuccess(), c.onInfoError(), id,
                                            c.onInfo()),
                  0);
    }
    // While the first post is held at the server, the others wait at the client.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return server.count(commercetest::PURCHASE_PATH) >= 1; }));
    // The 100 ms are real time and shorter than the 150 ms delay, so the first post should still
    // be unanswered throughout. A second post sent in parallel would raise the count to 2.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < until) lang::event::processEvents(0.0f);
    EXPECT_EQ(server.count(commercetest::PURCHASE_PATH), 1u);
    // Waits for three ends in total and then checks each call by itself, so two callbacks on one
    // call cannot stand in for a missing one on another.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r[0].total() + r[1].total() + r[2].total() == 3; }));
    for (const Calls& c : r) EXPECT_EQ(c.successes, 1);
    // The same product bought three times gives three credits: the purchases are kept apart by
    // transaction and not merged by product.
    EXPECT_EQ(server.commerce().purchaseCredits(""), 3u);
}

}  // namespace
