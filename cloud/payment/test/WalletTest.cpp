// Wallet, vouchers, codes and rewards against cloudsim: their answers and error
// codes, a source type passed through, and the wallet left empty without one.
#include "CommerceFixture.h"

namespace {

using commercetest::Calls;

// The tests start from the same stock: two vouchers, one code and two reward rules. Several
// expectations count on exactly this, such as the wallet size of 2, so a voucher added here
// changes them.
class Wallet : public commercetest::CommerceFixture {
protected:
    void SetUp() override {
        // The base class goes first; the stock is then in place before a test calls initialize,
        // which loads the wallet.
        CommerceFixture::SetUp();
        // The source type 7 must come out as the same number, and the unknown member "extra" must
        // not make the voucher unreadable.
        server.commerce().addVoucher("", util::JSON::parse("{\"id\":\"gift-1\",\"productId\":\"gems.big\","
                                                           "\"consumable\":true,\"clientData\":\"x\","
                                                           "\"sourceType\":7,\"sourceId\":\"promo\",\"extra\":1}"));
        // Has no clientData: the member is optional and reads as an empty string.
        server.commerce().addVoucher("", util::JSON::parse("{\"id\":\"perm-1\",\"productId\":\"unlock.all\","
                                                           "\"consumable\":false,\"sourceType\":4,"
                                                           "\"sourceId\":\"\"}"));
        server.commerce().addCode("FREE-GEMS", "gems.small");
        // The rule id is part of the request path, so its space and slash test that it reaches the
        // server as one piece.
        server.commerce().setReward("daily bonus/1", 0, "gems.small");
        // A wait of 3600 makes this rule known but not yet available: verifying it works,
        // reporting it is refused.
        server.commerce().setReward("weekly", 3600, "gems.big");
    }
    // Runs one call to its end and returns what was recorded. The callbacks write into the local
    // r, so they must be through before it returns; settle also brings out a second callback. The
    // checks are EXPECT because gtest's ASSERT macros need a function returning void.
    template <class Start>
    Calls run(Start start) {
        Calls r;
        start(r);
        EXPECT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        settle();
        EXPECT_EQ(r.total(), 1);
        return r;
    }
};

TEST_F(Wallet, VouchersArriveWithInitializeAndPassSourceTypeThrough) {
    ASSERT_TRUE(initialize());
    // No fetchWallet was called: initialize itself has filled the wallet, in the order in which
    // the server got the vouchers.
    const auto vouchers = payment().getVouchers();
    ASSERT_EQ(vouchers.size(), 2u);
    EXPECT_EQ(vouchers[0].getId(), "gift-1");
    EXPECT_EQ(vouchers[0].getProductId(), "gems.big");
    EXPECT_TRUE(vouchers[0].isConsumable());
    EXPECT_EQ(vouchers[0].getClientData(), "x");
    EXPECT_EQ(vouchers[0].getSourceType(), 7);
    EXPECT_EQ(vouchers[0].getSourceId(), "promo");
    EXPECT_FALSE(vouchers[1].isConsumable());
    EXPECT_EQ(vouchers[1].getClientData(), "");
}

TEST_F(Wallet, NoWalletMeansNoVouchers) {
    // The last argument false makes a service without a wallet. Both calls below must still report
    // success, so callers need no special case.
    qvs::Payment p(session, 1, commercetest::BUNDLE, "", false);
    Calls r = run([&](Calls& c) { p.initialize(c.onText(), c.onError(), nullptr); });
    EXPECT_EQ(r.successes, 1);
    Calls w = run([&](Calls& c) { p.fetchWallet(c.onText(), c.onError()); });
    EXPECT_EQ(w.successes, 1);
    EXPECT_TRUE(p.getVouchers().empty());
    // Shows that fetchWallet was answered without a request, not by a server that had nothing to
    // give.
    EXPECT_EQ(server.count("/wallet/1/apps/app/vouchers"), 0u);
}

TEST_F(Wallet, UnreadableWalletIsInvalidResponse) {
    ASSERT_TRUE(initialize());
    // Three ways to be unreadable: a voucher with only an id, a number where consumable needs a
    // boolean, and an array where an object is expected.
    for (const char* body : {"{\"vouchers\":[{\"id\":\"a\"}]}", "{\"vouchers\":[{\"id\":\"a\",\"productId\":\"p\","
                                                                 "\"consumable\":1,\"sourceType\":0,\"sourceId\":\"\"}]}",
                             "[]"}) {
        SCOPED_TRACE(body);
        reply("/wallet/1/apps/app/vouchers", 200, body);
        Calls r = run([&](Calls& c) { payment().fetchWallet(c.onText(), c.onError()); });
        EXPECT_EQ(r.code, qvs::Payment::INVALID_RESPONSE);
    }
    EXPECT_EQ(payment().getVouchers().size(), 2u);  // the old wallet stays
}

TEST_F(Wallet, ConsumeAnswersAndRefusals) {
    ASSERT_TRUE(initialize());
    // A copy, needed because the consume below takes gift-1 out of the wallet and the first
    // refused case uses it once more.
    const auto vouchers = payment().getVouchers();
    Calls ok = run([&](Calls& c) { payment().consumeVoucher(vouchers[0], c.onText(), c.onError()); });
    EXPECT_EQ(ok.successes, 1);
    EXPECT_EQ(ok.text, "gift-1");
    // Down from 2 to 1 without another fetch: the consume itself removes the voucher from the
    // local wallet.
    EXPECT_EQ(payment().getVouchers().size(), 1u);
    // Both statuses end as REFUSED; the caller can tell them apart only by the error text, which
    // is the answer's body.
    const struct {
        const char* name;
        qvs::Payment::Voucher voucher;
        int code;
    } cases[] = {
        {"consumed already (404)", vouchers[0], qvs::Payment::REFUSED},
        {"not consumable (409)", vouchers[1], qvs::Payment::REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls r = run([&](Calls& x) { payment().consumeVoucher(c.voucher, x.onText(), x.onError()); });
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.text.find("error"), std::string::npos);  // the body
    }
    // A 500 says nothing about the voucher, so it is reported as REQUEST_FAILED and not as a
    // refusal.
    reply("/wallet/1/apps/app/vouchers/consume", 500, "");
    Calls down = run([&](Calls& x) { payment().consumeVoucher(vouchers[1], x.onText(), x.onError()); });
    EXPECT_EQ(down.code, qvs::Payment::REQUEST_FAILED);
    // The simulated server refused this same voucher with 409 above. The success now comes from
    // the scripted status alone.
    reply("/wallet/1/apps/app/vouchers/consume", 200, "");
    Calls two = run([&](Calls& x) { payment().consumeVoucher(vouchers[1], x.onText(), x.onError()); });
    EXPECT_EQ(two.successes, 1);  // 200 without a body counts
}

TEST_F(Wallet, RedeemCode) {
    ASSERT_TRUE(initialize());
    std::string code, voucherId;
    Calls r;
    payment().redeemCode(
        "FREE-GEMS",
        [&](const std::string& c, const std::string& v) {
            ++r.successes;
            code = c;
            voucherId = v;
        },
        r.onError());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    EXPECT_EQ(code, "FREE-GEMS");
    EXPECT_FALSE(voucherId.empty());
    bool found = false;
    const util::JSON wallet = server.commerce().vouchers("");
    // Asks the server's own list, not the client's: the voucher id handed to the callback must
    // exist there, with source type 3.
    for (const auto& v : wallet.asArray())
        found = found || (v.getString("id") == voucherId && v.getInt("sourceType") == 3);
    EXPECT_TRUE(found);
    // A code already used up by the redeem above, an unknown one and an empty one are all refused
    // alike.
    for (const char* again : {"FREE-GEMS", "NO-SUCH-CODE", ""}) {
        SCOPED_TRACE(again);
        Calls e = run([&](Calls& c) {
            payment().redeemCode(again, [&](const std::string&, const std::string&) { ++c.successes; }, c.onError());
        });
        EXPECT_EQ(e.code, qvs::Payment::REFUSED);
        EXPECT_EQ(e.text, again);  // the error text is the code
    }
}

TEST_F(Wallet, Rewards) {
    ASSERT_TRUE(initialize());
    const struct {
        const char* rule;
        double next;
    } cases[] = {{"daily bonus/1", 0}, {"weekly", 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::string id;
        // Starts at a value no rule has, so the 0 of "daily bonus/1" proves that the callback
        // wrote it.
        double next = -1;
        Calls r = run([&](Calls& x) {
            payment().verifyReward(
                c.rule,
                [&](const std::string& i, double n) {
                    ++x.successes;
                    id = i;
                    next = n;
                },
                x.onError());
        });
        // The id comes back exactly as asked for, with space and slash.
        EXPECT_EQ(id, c.rule);
        EXPECT_EQ(next, c.next);
    }
    Calls granted = run([&](Calls& x) { payment().reportReward("daily bonus/1", x.onText(), x.onError()); });
    EXPECT_EQ(granted.successes, 1);
    EXPECT_FALSE(granted.text.empty());
    Calls early = run([&](Calls& x) { payment().reportReward("weekly", x.onText(), x.onError()); });
    EXPECT_EQ(early.code, qvs::Payment::REFUSED);
    Calls unknown = run([&](Calls& x) {
        payment().verifyReward("nope", [&](const std::string&, double) { ++x.successes; }, x.onError());
    });
    EXPECT_EQ(unknown.code, qvs::Payment::REFUSED);
    // Status 200 with a text where a number belongs: the answer is rejected as a whole, although
    // its id is right.
    reply("/wallet/1/apps/app/rewards/weekly", 200, "{\"id\":\"weekly\",\"nextAvailability\":\"soon\"}");
    Calls bad = run([&](Calls& x) {
        payment().verifyReward("weekly", [&](const std::string&, double) { ++x.successes; }, x.onError());
    });
    EXPECT_EQ(bad.code, qvs::Payment::INVALID_RESPONSE);
}

}  // namespace
