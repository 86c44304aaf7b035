// Restores against cloudsim: earlier purchases come back as RESTORED once each,
// then one success; store failures and unsent posts end in one error.
#include "CommerceFixture.h"

namespace {

using commercetest::Calls;
namespace pay = qvs::payment;

class Restore : public commercetest::CommerceFixture {
protected:
    // Makes one completed purchase for a restore to find. It pumps until the end callback has run,
    // because the callbacks write into the local r and must be done with it before it goes out of
    // scope.
    void buy(const std::string& productId) {
        Calls r;
        std::string id;
        ASSERT_EQ(payment().purchaseProduct(product(productId), r.onInfoSuccess(), r.onInfoError(), id, r.onInfo()),
                  0);
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        ASSERT_EQ(r.successes, 1);
    }
};

TEST_F(Restore, TwoEarlierPurchasesComeBackThenOneSuccess) {
    ASSERT_TRUE(initialize());
    buy("gems.small");
    buy("unlock.all");
    Calls r;
    payment().restorePurchases(r.onText(), r.onError(), r.onInfo());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.successes, 1);
    EXPECT_EQ(r.total(), 1);
    // The count shows that no purchase came back twice, and the set below that the two are
    // different products.
    ASSERT_EQ(r.purchases.size(), 2u);
    std::set<std::string> products;
    for (const auto& i : r.purchases) {
        EXPECT_EQ(i.getStatus(), pay::PURCHASE_RESTORED);
        EXPECT_FALSE(i.getReceiptId().empty());
        products.insert(i.getProductId());
    }
    EXPECT_EQ(products, (std::set<std::string>{"gems.small", "unlock.all"}));
    EXPECT_EQ(server.commerce().purchaseCredits(""), 2u);  // restoring grants nothing new
    // While the restore runs, its statuses go to its own onRestored and not to the onPurchase of
    // initialize.
    EXPECT_TRUE(init.purchases.empty());
    EXPECT_TRUE(pay::TransactionQueue::start().transactions().empty());
    for (const auto& t : store().transactions()) EXPECT_TRUE(t.finished) << t.id;
}

// With no restored transaction in the queue, the store's end report finds nothing to wait for and
// ends the restore at once with success.
TEST_F(Restore, NothingToRestoreSucceeds) {
    ASSERT_TRUE(initialize());
    Calls r;
    payment().restorePurchases(r.onText(), r.onError(), r.onInfo());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.successes, 1);
    EXPECT_TRUE(r.purchases.empty());
}

TEST_F(Restore, FailuresEndInOneError) {
    Calls early;
    payment().restorePurchases(early.onText(), early.onError(), early.onInfo());
    // Even the early refusal arrives through post, so it needs pumping and is not there yet when
    // restorePurchases returns.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return early.total() > 0; }));
    EXPECT_EQ(early.code, qvs::Payment::NOT_INITIALIZED);

    ASSERT_TRUE(initialize());
    // The store's own error text is passed on unchanged to onError, which the last check relies
    // on.
    store().failNextRestore("no network");
    Calls r;
    payment().restorePurchases(r.onText(), r.onError(), r.onInfo());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.total(), 1);
    EXPECT_EQ(r.code, qvs::Payment::STORE_ERROR);
    EXPECT_EQ(r.text, "no network");
}

TEST_F(Restore, UnsentPostsEndInErrorAndReachInitializeLater) {
    ASSERT_TRUE(initialize());
    buy("gems.small");
    // Set only after buy, whose own post would otherwise have met the 503. A 503 is no verdict, so
    // the restored transaction stays queued and the restore ends with REQUEST_FAILED.
    reply(commercetest::PURCHASE_PATH, 503, "");
    Calls r;
    payment().restorePurchases(r.onText(), r.onError(), r.onInfo());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.total(), 1);
    EXPECT_EQ(r.code, qvs::Payment::REQUEST_FAILED);
    // The queued post is sent again after its backoff and answered to initialize's onPurchase.
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return !init.purchases.empty(); }, 8000));
    settle();
    // By now restore_ is empty and no call has this id, so transactionUpdated falls through to
    // initialize's callback, and the ended restore hears nothing more.
    ASSERT_EQ(init.purchases.size(), 1u);
    EXPECT_EQ(init.purchases[0].getStatus(), pay::PURCHASE_RESTORED);
    EXPECT_TRUE(r.purchases.empty());
}

}  // namespace
