// Test fixture for the commerce services: cloudsim with a catalog for the
// device account, the store stand-in selling the same products, a logged-in
// device identity and a payment service made over them. Restarts make every
// object again over the same app-data folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <cloudsim/CommerceService.h>
#include <core/test/Await.h>
#include <identity/test/CloudFixture.h>
#include <lang/EventProcessor.h>
#include <payment/Payment.h>
#include <payment/StoreKitObserving.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>

namespace commercetest {

constexpr const char* BUNDLE = "org.plumora.test";
constexpr const char* PURCHASE_PATH = "/wallet/1/apps/app/paymentBroker/purchase";

// Everything one operation's callbacks told, counted.
struct Calls {
    int successes = 0, errors = 0;
    int code = -1;
    std::string text;
    std::vector<qvs::Payment::Info> purchases;  // onPurchase / onRestored, in order
    std::vector<qvs::Payment::Info> ends;       // the Info of onSuccess / onError

    int total() const { return successes + errors; }
    qvs::Payment::OnText onText() {
        return [this](const std::string& t) {
            ++successes;
            text = t;
        };
    }
    qvs::Payment::OnError onError() {
        return [this](int c, const std::string& t) {
            ++errors;
            code = c;
            text = t;
        };
    }
    qvs::Payment::OnInfo onInfo() {
        return [this](const qvs::Payment::Info& i) { purchases.push_back(i); };
    }
    qvs::Payment::OnInfo onInfoSuccess() {
        return [this](const qvs::Payment::Info& i) {
            ++successes;
            ends.push_back(i);
        };
    }
    qvs::Payment::OnInfoError onInfoError() {
        return [this](int c, const qvs::Payment::Info& i) {
            ++errors;
            code = c;
            ends.push_back(i);
        };
    }
};

class CommerceFixture : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        session.reset(identity.release());
        session->login();
        util::JSON products(util::JSON::Type::Array);
        for (const char* id : {"gems.small", "gems.big", "unlock.all", "not.in.store"}) {
            util::JSON p(util::JSON::Type::Object);
            p["productId"] = util::JSON(id);
            p["token"] = std::string("tok-") + id;
            p["clientData"] = util::JSON::parse("{\"gems\":5}");
            products.asArray().push_back(p);
        }
        products[2]["consumable"] = false;
        products[2]["clientData"] = util::JSON("plain text");
        server.commerce().setCatalog("", BUNDLE, products);
        restartStore();
    }

    void TearDown() override {
        payment_.reset();
        qvs::payment::TransactionQueue::shutdown();
        store().reload();
        platform::ProductRequest::resetScript();
        CloudFixture::TearDown();
    }

    static platform::PaymentQueue& store() { return platform::PaymentQueue::defaultQueue(); }

    // The store as after a process start over the same folder.
    void restartStore() {
        store().reload();
        store().setBundleId(BUNDLE);
        platform::ProductRequest::setProducts({{"gems.small", "Small gems", "0,99 €"},
                                               {"gems.big", "Big gems", "4,99 €"},
                                               {"unlock.all", "Unlock", "2,99 €"}});
    }

    // A restart: every object made again over the same app-data folder.
    void restart() {
        payment_.reset();
        qvs::payment::TransactionQueue::shutdown();
        for (int i = 0; i < 5; ++i) lang::event::processEvents(0.0f);
        restartStore();
    }

    qvs::Payment& payment() {
        if (!payment_) {
            qvs::payment::startStoreKitObserving("", "");
            payment_.reset(new qvs::Payment(session, 1, BUNDLE, "", true));
        }
        return *payment_;
    }

    // initialize, pumped to its end; init collects later unowned statuses.
    bool initialize() {
        Calls c;
        payment().initialize(c.onText(), c.onError(), init.onInfo());
        EXPECT_TRUE(cloudtest::pumpUntil([&] { return c.total() > 0; }));
        settle();
        EXPECT_EQ(c.total(), 1);
        return c.successes == 1;
    }

    qvs::Payment::Product product(const std::string& id) {
        for (const auto& p : payment().getCatalog())
            if (p.getProductId() == id) return p;
        return qvs::Payment::Product(id, "", "");
    }

    // A few more pumps, so a second callback would show.
    static void settle() {
        for (int i = 0; i < 5; ++i) lang::event::processEvents(0.0f);
    }

    std::string storeIdOf(const std::string& transactionId) {
        for (const auto& t : qvs::payment::TransactionQueue::start().transactions())
            if (t.transactionId == transactionId) return t.storeTransactionId;
        return "";
    }

    std::shared_ptr<qvs::WexelDeviceIdentity> session;
    std::unique_ptr<qvs::Payment> payment_;
    Calls init;  // initialize's onPurchase
};

}  // namespace commercetest
