// Purchases, restores, the wallet, codes and rewards of the payment bridge over
// the scripted payment service.
#include "PaymentFixture.h"

namespace gameluatest {
namespace {

using Product = qvs::Payment::Product;
using Voucher = qvs::Payment::Voucher;

// Two products share the id, so buying every match would leave two purchases. An unknown id, a
// refusal and a throwing service all give the script an empty text, and the unknown id never
// reaches the service.
TEST_F(PaymentTest, OnePurchaseRequestBuysTheFirstProductOfTheId) {
    auto& pay = ready({Product("gems", "1", "{\"amount\":1}"), Product("gems", "2", "{\"amount\":2}"),
                       Product("other", "3", "")});
    run("tx = payment_paymentRequestPurchase('gems')");
    EXPECT_EQ(text("tx"), "tx-1");
    ASSERT_EQ(pay.purchases.size(), 1u) << "one tap, one charge";
    run("tx = payment_paymentRequestPurchase('missing')");
    EXPECT_EQ(text("tx"), "");
    EXPECT_EQ(pay.purchases.size(), 1u);
    pay.purchaseResult = 2;
    run("tx = payment_paymentRequestPurchase('other')");
    EXPECT_EQ(text("tx"), "") << "a refused purchase";
    // The exception must stay inside the native: the script runs on and reads an empty transaction
    // id.
    pay.throws = true;
    run("tx = payment_paymentRequestPurchase('other')");
    EXPECT_EQ(text("tx"), "");
}

// The answer and the bookkeeping are checked for each status from 0 to 7. Statuses 3, 5, 6 and 7
// keep the transaction as pending; the others do not. Status 4 is a SUCCESS that still carries a
// reason, while 6 and 7 send an empty status text and no reason.
TEST_F(PaymentTest, StatusesReachLuaInTheirFormAndPendingOnesAreKept) {
    struct Case {
        int status;
        const char* answer;
        bool pending;
    };
    const Case cases[] = {
        {0, "{iapid=gems,receipt_id=r,status=SUCCESS,transaction_id=t}", false},
        {1, "{iapid=gems,reason=UNKNOWN,receipt_id=r,status=FAILURE,transaction_id=t}", false},
        {2, "{iapid=gems,reason=USER_CANCEL,receipt_id=r,status=FAILURE,transaction_id=t}", false},
        {3, "{iapid=gems,reason=PENDING,receipt_id=r,status=FAILURE,transaction_id=t}", true},
        {4, "{iapid=gems,reason=ITEM_RESTORED,receipt_id=r,status=SUCCESS,transaction_id=t}", false},
        {5, "{iapid=gems,reason=WAITING,receipt_id=r,status=FAILURE,transaction_id=t}", true},
        {6, "{iapid=gems,receipt_id=r,status=,transaction_id=t}", true},
        {7, "{iapid=gems,receipt_id=r,status=,transaction_id=t}", true},
    };
    ready({Product("gems", "1", "")});
    for (const Case& c : cases) {
        // All cases use transaction "t", so an entry left by one status would otherwise be counted
        // for the next.
        game->pendingPurchases.clear();
        game->onPurchaseResponse(info(c.status, "gems", "t"));
        EXPECT_EQ(takeAnswers(), std::vector<std::string>{std::string("onPurchaseResponse") + c.answer}) << c.status;
        EXPECT_EQ(game->pendingPurchases.count("t"), c.pending ? 1u : 0u) << c.status;
    }
}

// Entries are keyed by transaction id, so status 5 for t1 overwrites its status 3 instead of
// adding a second entry. A final status removes the entry, and the product stops being pending.
TEST_F(PaymentTest, PendingThenWaitingKeepsOneEntryUntilAFinalStatus) {
    ready({Product("gems", "1", ""), Product("coins", "2", "")});
    game->onPurchaseResponse(info(3, "gems", "t1"));
    game->onPurchaseResponse(info(5, "gems", "t1"));
    // The size is checked before the lookup below, because operator[] would itself add a missing
    // entry.
    ASSERT_EQ(game->pendingPurchases.size(), 1u);
    EXPECT_EQ(game->pendingPurchases["t1"].status, 5);
    // 'gem' is only the start of a pending id and must answer false, so ids are compared whole.
    EXPECT_EQ(eval("{payment_isPurchasePending('gems'), payment_isPurchasePending('coins'),"
                   " payment_isPurchasePending('gem')}"),
              "{1=true,2=false,3=false}");
    // is_pending appears only on the product with a pending purchase; for the others the key is
    // left out, not set to false.
    EXPECT_EQ(eval("payment_getCatalog()"), "{coins={price=2},gems={is_pending=true,price=1}}");
    game->onPurchaseResponse(info(0, "gems", "t1"));
    EXPECT_TRUE(game->pendingPurchases.empty());
    EXPECT_EQ(eval("payment_isPurchasePending('gems')"), "false");
    // Without a transaction id nothing is kept.
    game->onPurchaseResponse(info(3, "gems", ""));
    EXPECT_TRUE(game->pendingPurchases.empty());
}

// A status can arrive through the initialisation callback while the state is still 1. The
// transaction is kept so that it is known later, but the script is not told.
TEST_F(PaymentTest, AStatusBeforeInitialisationOnlyUpdatesTheBookkeeping) {
    auto& pay = login();
    pay.inits.back().onInfo(info(3, "gems", "t1"));
    EXPECT_EQ(game->pendingPurchases.size(), 1u);
    EXPECT_TRUE(takeAnswers().empty());
    // Without the script's function or table nothing is called either.
    pay.inits.back().onText("");
    takeAnswers();
    // With the function gone the final status must still remove t1: the bookkeeping does not
    // depend on the script being able to listen.
    run("Payment.onPurchaseResponse = nil");
    game->onPurchaseResponse(info(0, "gems", "t1"));
    EXPECT_TRUE(game->pendingPurchases.empty());
    run("Payment = nil");
    EXPECT_NO_THROW(game->onPurchaseResponse(info(0, "gems", "t2")));
}

// Reports are gathered by product id and sent in one answer when the restore ends. A later report
// replaces an earlier one, so b.item goes from SUCCESS with t1 to WAITING with t3.
TEST_F(PaymentTest, ARestoreAnswersWithTheLastReportOfEachProduct) {
    auto& pay = ready();
    run("payment_paymentRequestRestore()");
    ASSERT_EQ(pay.restores.size(), 1u);
    auto& restore = pay.restores.back();
    restore.onInfo(info(0, "b.item", "t1", "r1"));
    restore.onInfo(info(4, "a.item", "t2", "r2"));
    restore.onInfo(info(5, "b.item", "t3", "r3"));
    // Status 3 is left out of the restore answer, although status 5 is listed with reason WAITING.
    restore.onInfo(info(3, "c.item", "t4", "r4"));
    // Status 6 is listed without a status key, unlike a purchase answer, which carries an empty
    // status text.
    restore.onInfo(info(6, "d.item", "t5", "r5"));
    // A report with no product id has no key to be listed under and is left out.
    restore.onInfo(info(0, "", "t6", "r6"));
    restore.onText("done");
    EXPECT_EQ(takeAnswers(),
              std::vector<std::string>{
                  "onRestoreResponse{final_status=SUCCESS,notifications={"
                  "a.item={iapid=a.item,receipt_id=r2,status=SUCCESS,transaction_id=t2},"
                  "b.item={iapid=b.item,reason=WAITING,receipt_id=r3,status=FAILURE,transaction_id=t3},"
                  "d.item={iapid=d.item,receipt_id=r5,transaction_id=t5}}}"});

    // The second restore must start with an empty collection: its answer holds e.item alone and
    // nothing from the first. An error still delivers the reports gathered before it, with FAILURE
    // and a reason added at the end.
    run("payment_paymentRequestRestore()");
    pay.restores.back().onInfo(info(1, "e.item", "t7", "r7"));
    pay.restores.back().onError(2, "store");
    EXPECT_EQ(takeAnswers(), std::vector<std::string>{
                                 "onRestoreResponse{final_status=FAILURE,notifications={"
                                 "e.item={iapid=e.item,reason=UNKNOWN,receipt_id=r7,status=FAILURE,transaction_id=t7}},"
                                 "reason=UNKNOWN}"});
}

// In state 1 the request must not reach the service. Once initialised, an exception from the
// service must not escape into the script.
TEST_F(PaymentTest, RestoreNeedsAnInitialisedService) {
    auto& pay = login();
    run("payment_paymentRequestRestore()");
    EXPECT_TRUE(pay.restores.empty());
    pay.inits.back().onText("");
    pay.throws = true;
    EXPECT_NO_THROW(run("payment_paymentRequestRestore()"));
}

// Vouchers are listed by position, from 1. Only v1, of source type 0, shows its source text as
// receipt_id; v2 and v3 have one too, but it is not passed on. Empty client data and "{}" both
// leave client_data out.
TEST_F(PaymentTest, TheWalletListsVouchersWithTheirSourceNames) {
    auto& pay = ready();
    pay.vouchers = {Voucher("v1", "gems", true, "{\"amount\":5}", 0, "receipt-1"),
                    Voucher("v2", "gems", false, "", 1, "rule-1"), Voucher("v3", "x", true, "{}", 7, "s")};
    run("payment_walletFetch()");
    // A fetch under way does not count as fetched; only its success does.
    EXPECT_EQ(eval("payment_walletFetched()"), "false");
    ASSERT_EQ(pay.walletFetches.size(), 1u);
    pay.walletFetches.back().onText("");
    EXPECT_EQ(eval("payment_walletFetched()"), "true");
    EXPECT_EQ(takeAnswers(),
              std::vector<std::string>{
                  "onWalletFetchResponse{status=SUCCESS,wallet={"
                  "1={client_data={quantity=5},iapid=gems,is_consumable=true,receipt_id=receipt-1,source_type=purchase,"
                  "voucher_id=v1},"
                  "2={iapid=gems,is_consumable=false,source_type=reward,voucher_id=v2},"
                  "3={iapid=x,is_consumable=true,source_type=unknown,voucher_id=v3}}}"});
    // The index is the source type. Type 5 and the negative value fall outside the named types and
    // give "unknown", as type 7 does above.
    const char* const names[] = {"purchase", "reward", "donation", "codes", "other", "unknown"};
    for (int type = 0; type <= 5; ++type) EXPECT_STREQ(GameLua::voucherSourceTypeName(type), names[type]);
    EXPECT_STREQ(GameLua::voucherSourceTypeName(-1), "unknown");

    // A failed fetch takes the fetched flag back to false, even though an earlier one succeeded.
    run("payment_walletFetch()");
    pay.walletFetches.back().onError(0, "");
    EXPECT_EQ(eval("payment_walletFetched()"), "false");
    EXPECT_EQ(takeAnswers(), std::vector<std::string>{"onWalletFetchResponse{reason=UNKNOWN,status=FAILURE}"});
}

// Two vouchers share the id v1 and one call must consume once; consuming every match would make
// two requests. The unknown v9 makes none.
TEST_F(PaymentTest, ConsumingTakesTheFirstVoucherOfTheId) {
    auto& pay = ready();
    pay.vouchers = {Voucher("v1", "a", true, "", 0, ""), Voucher("v1", "b", true, "", 0, "")};
    run("payment_consumeVoucher('v1') payment_consumeVoucher('v9')");
    ASSERT_EQ(pay.consumes.size(), 1u);
    EXPECT_EQ(pay.consumes[0].argument, "v1");
    // Completing the consumption sends the script nothing, unlike a fetch or a redeemed code.
    pay.consumes[0].onText("v1");
    EXPECT_TRUE(takeAnswers().empty()) << "never reported";
}

// A code sent before initialisation is dropped, not queued, so only the two later requests appear.
// Each answer names its code, which lets the script tell several open requests apart. A failure
// here carries no reason key.
TEST_F(PaymentTest, RedeemedCodesAnswerWithTheCode) {
    auto& pay = login();
    run("payment_redeemCode('CODE1')");
    EXPECT_TRUE(pay.redeems.empty()) << "not initialised";
    pay.inits.back().onText("");
    takeAnswers();
    run("payment_redeemCode('CODE1') payment_redeemCode('CODE2')");
    ASSERT_EQ(pay.redeems.size(), 2u);
    pay.redeems[0].onCode("CODE1", "v7");
    pay.redeems[1].onError(3, "CODE2");
    EXPECT_EQ(takeAnswers(), (std::vector<std::string>{"onCodeRedeemResponse{code=CODE1,status=SUCCESS,voucher_id=v7}",
                                                       "onCodeRedeemResponse{code=CODE2,status=FAILURE}"}));
}

TEST_F(PaymentTest, VerifiedRewardsAreListedOnceAndAnnouncedEachTime) {
    // There is no service yet, so the failure event is sent before the native returns; no callback
    // is needed to produce it.
    run("payment_reportReward('rule-0')");
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"sendEvent(EID_REWARD_REPORT_FAILED,{rewardRuleId=rule-0})"})
        << "before initialisation, inside the native call";
    auto& pay = ready();
    run("payment_verifyReward('rule-1') payment_verifyReward('rule-1') payment_verifyReward('rule-2')");
    ASSERT_EQ(pay.verifies.size(), 3u);
    // The service answers with a different id, yet the event and the list must show rule-1, the id
    // the script asked about.
    pay.verifies[0].onReward("answer-id", 0);
    pay.verifies[1].onReward("answer-id", 0);
    // The non-zero second argument means not verified here: rule-2 gets no event and no place in
    // the list.
    pay.verifies[2].onReward("rule-2", 1);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"sendEvent(EID_REWARD_VERIFIED,{rewardRuleId=rule-1})",
                                                     "sendEvent(EID_REWARD_VERIFIED,{rewardRuleId=rule-1})"}));
    // Two answers for rule-1 give two events but one entry.
    EXPECT_EQ(eval("payment_getVerifiedRewards()"), "{1=rule-1}");

    // rule-2 can be reported although it was not verified; the outcome of the report alone decides
    // which event each rule gets.
    run("payment_reportReward('rule-1') payment_reportReward('rule-2')");
    ASSERT_EQ(pay.reports.size(), 2u);
    pay.reports[0].onText("voucher");
    pay.reports[1].onError(0, "");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"sendEvent(EID_REWARD_REPORT_SUCCEEDED,{rewardRuleId=rule-1})",
                                                     "sendEvent(EID_REWARD_REPORT_FAILED,{rewardRuleId=rule-2})"}));
}

// The state is set by hand without a login, so the answer must be false in every state even with
// no service to ask.
TEST_F(PaymentTest, TheLimitIsNeverReached) {
    for (int state = 0; state <= 5; ++state) {
        game->paymentState = state;
        EXPECT_EQ(eval("payment_isPaymentPurchaseLimitReached()"), "false") << state;
    }
}

}  // namespace
}  // namespace gameluatest
