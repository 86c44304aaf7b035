// Set-up and catalog against cloudsim: one callback per call, the store's
// prices with unknown ids left out, the catalog's failures and their codes,
// isEnabled following the store.
#include "CommerceFixture.h"

#include <core/Exception.h>

namespace {

using commercetest::Calls;

class Initialize : public commercetest::CommerceFixture {};

const char* const PRODUCTS = "/catalog/1/apps/app/products";

// Follows one set-up from the unprepared service to the priced catalog, then runs it a second time
// on the same object to show that initialize may be repeated.
TEST_F(Initialize, CatalogHasStorePricesAndOnlyProductsTheStoreSells) {
    EXPECT_FALSE(payment().isEnabled());
    EXPECT_EQ(payment().getFlags(), 2);
    ASSERT_TRUE(initialize());
    EXPECT_TRUE(payment().isEnabled());
    const auto catalog = payment().getCatalog();
    // The fixture gives the server four products and the store three. "not.in.store" has no store
    // entry and is dropped, while the others keep the server's order.
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[0].getProductId(), "gems.small");
    EXPECT_EQ(catalog[0].getLocalizedPrice(), "0,99 €");
    EXPECT_EQ(catalog[0].getClientData(), "{\"gems\":5}");
    EXPECT_EQ(catalog[1].getLocalizedPrice(), "4,99 €");
    EXPECT_EQ(catalog[2].getProductId(), "unlock.all");
    // Client data given as a JSON object comes back as its JSON text, as for "gems.small", but a
    // JSON string comes back bare, without quotes.
    EXPECT_EQ(catalog[2].getClientData(), "plain text");
    const auto journal = server.journal();
    bool seen = false;
    for (const auto& x : journal) seen = seen || x.path == PRODUCTS;
    EXPECT_TRUE(seen);

    // The store's switch shows in isEnabled at once, in both directions, without another
    // initialize.
    store().setCanMakePayments(false);
    EXPECT_FALSE(payment().isEnabled());
    store().setCanMakePayments(true);
    // Again: one callback again, same catalog.
    ASSERT_TRUE(initialize());
    EXPECT_EQ(payment().getCatalog().size(), 3u);
}

TEST_F(Initialize, CatalogRequestCarriesBackendAndBundle) {
    ASSERT_TRUE(initialize());
    for (const auto& x : server.journal()) {
        if (x.path != PRODUCTS) continue;
        // The query pairs go into a map so that they can be looked up by name, whatever their
        // order in the request.
        std::map<std::string, std::string> query(x.query.begin(), x.query.end());
        EXPECT_EQ(query["backend"], "1");
        EXPECT_EQ(query["bundleId"], commercetest::BUNDLE);
    }
}

TEST_F(Initialize, FailuresEndInOneErrorWithTheirCode) {
    // Each case arranges one failure just before its own initialize, all on the same service. The
    // store's failure has to stay last, because the checks after the loop look at the catalog it
    // leaves behind.
    const struct {
        const char* name;
        std::function<void()> arrange;
        int code;
        const char* text;  // nullptr: not checked
    } cases[] = {
        {"5xx", [&] { reply(PRODUCTS, 503, ""); }, qvs::Payment::REQUEST_FAILED, nullptr},
        {"4xx", [&] { reply(PRODUCTS, 404, "{\"error\":\"gone\"}"); }, qvs::Payment::REFUSED, "{\"error\":\"gone\"}"},
        {"malformed", [&] { fault(PRODUCTS, cloudsim::Fault::MALFORMED); }, qvs::Payment::INVALID_RESPONSE, nullptr},
        {"missing token", [&] { reply(PRODUCTS, 200, "{\"products\":[{\"productId\":\"a\"}]}"); },
         qvs::Payment::INVALID_RESPONSE, nullptr},
        {"wrong type", [&] { reply(PRODUCTS, 200, "{\"products\":{}}"); }, qvs::Payment::INVALID_RESPONSE, nullptr},
        {"reset", [&] { fault(PRODUCTS, cloudsim::Fault::RESET); }, qvs::Payment::REQUEST_FAILED, nullptr},
        {"wallet refused", [&] { reply("/wallet/1/apps/app/vouchers", 403, "no"); }, qvs::Payment::REFUSED, "no"},
        {"store product request", [&] { platform::ProductRequest::failNextRequest("offline"); },
         qvs::Payment::STORE_ERROR, "offline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Calls r;
        payment().initialize(r.onText(), r.onError(), init.onInfo());
        ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
        // Pumping stops at the first callback, so the extra rounds give a second one the chance to
        // show before the count is checked.
        settle();
        EXPECT_EQ(r.total(), 1);
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.code, c.code);
        if (c.text) {
            EXPECT_EQ(r.text, c.text);
        }
        EXPECT_FALSE(payment().isEnabled());
    }
    // After the store's failure the catalog is the server's list, unpriced.
    const auto catalog = payment().getCatalog();
    // Four entries, not three: without the store's answer nothing can be filtered out, and the
    // prices stay empty.
    ASSERT_EQ(catalog.size(), 4u);
    EXPECT_EQ(catalog[3].getProductId(), "not.in.store");
    EXPECT_EQ(catalog[0].getLocalizedPrice(), "");
}

TEST_F(Initialize, FetchCatalogReloads) {
    ASSERT_TRUE(initialize());
    // The new list has one product and no clientData. The catalog going from three entries to one
    // shows that a fetch replaces the old list instead of adding to it, and the absent clientData
    // reads as an empty string.
    util::JSON products = util::JSON::parse("[{\"productId\":\"gems.big\",\"token\":\"t\"}]");
    server.commerce().setCatalog("", commercetest::BUNDLE, products);
    Calls r;
    payment().fetchCatalog(r.onText(), r.onError());
    ASSERT_TRUE(cloudtest::pumpUntil([&] { return r.total() > 0; }));
    settle();
    EXPECT_EQ(r.successes, 1);
    ASSERT_EQ(payment().getCatalog().size(), 1u);
    EXPECT_EQ(payment().getCatalog()[0].getClientData(), "");
}

TEST_F(Initialize, NullIdentityIsRefused) {
    try {
        qvs::Payment p(nullptr, 1, "b", "", true);
        // Reached only when the constructor did not throw, so a missing check fails the test
        // instead of passing unnoticed.
        FAIL() << "no exception";
    } catch (const qvs::Exception& e) {
        EXPECT_STREQ(e.what(), "Payment: Identity is null.");
    }
}

}  // namespace
