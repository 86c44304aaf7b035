// The commerce road beside bare peers, in one run: a 200-product catalog (the
// catalog request and the store's product request) and a 500-voucher wallet,
// each beside a bare libcurl GET of the same endpoint plus a util::JSON parse;
// a purchase round trip (store approval to SUCCEEDED, journal writes included)
// beside a bare libcurl POST of the same body plus as many atomic file writes
// (temporary file and rename) as the purchase makes.
#include <BenchReport.h>
#include <CloudBenchSetup.h>

#include <curl/curl.h>

#include <cloudsim/CommerceService.h>
#include <cloudsim/Server.h>
#include <identity/WexelDeviceIdentity.h>
#include <lang/EventProcessor.h>
#include <payment/Payment.h>
#include <payment/StoreKitObserving.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>
#include <util/Base64.h>
#include <util/JSON.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The catalog, the payment queue, the Payment object and the peer's receipt all use this one id,
// so they stay in step when it changes.
constexpr const char* BUNDLE = "org.plumora.bench";
// The journal and store-file replacements of one approved purchase.
constexpr int PURCHASE_FILE_WRITES = 8;

// Fills the server and the platform store first, then logs in, and last creates and initializes
// the Payment object that works on both. The data must be in place before initialize() runs.
struct Commerce : cloudbench::CloudSim {
    Commerce() : CloudSim("/tmp/plumora-bench-XXXXXX") {
        util::JSON products(util::JSON::Type::Array);
        std::vector<platform::StoreProduct> store;
        for (int i = 0; i < 200; ++i) {
            const std::string id = "product." + std::to_string(i);
            util::JSON p(util::JSON::Type::Object);
            p["productId"] = util::JSON(id);
            p["token"] = util::JSON("token-" + id);
            p["clientData"] = util::JSON::parse("{\"gems\":" + std::to_string(i) + ",\"tag\":\"bench\"}");
            products.asArray().push_back(p);
            // The store gets the same ids as the server's catalog, so that products can be matched
            // between the two. Product 3 is priced "3,99 €".
            store.push_back({id, "Product " + std::to_string(i), std::to_string(i) + ",99 €"});
        }
        server->commerce().setCatalog("", BUNDLE, products);
        for (int i = 0; i < 500; ++i) {
            util::JSON v(util::JSON::Type::Object);
            v["id"] = util::JSON("v" + std::to_string(i));
            // The 500 vouchers wrap round the 200 products: v200 belongs to product.0 again, so
            // products 0 to 99 get three vouchers each and the others two.
            v["productId"] = util::JSON("product." + std::to_string(i % 200));
            v["consumable"] = true;
            v["clientData"] = util::JSON::parse("{\"n\":1}");
            v["sourceType"] = 4;
            v["sourceId"] = util::JSON("s" + std::to_string(i));
            server->commerce().addVoucher("", v);
        }
        // Taken once the vouchers are in. The purchase benchmarks empty the wallet and put this
        // copy back when they finish.
        walletFixture = server->section("wallet");
        platform::ProductRequest::setProducts(store);
        platform::PaymentQueue::defaultQueue().reload();
        platform::PaymentQueue::defaultQueue().setBundleId(BUNDLE);
        identity = cloudbench::loggedInDevice(server->url());
        qvs::payment::startStoreKitObserving("", "");
        payment = std::make_unique<qvs::Payment>(identity, 1, BUNDLE, "", true);
        // Either callback ends the wait below, which has to run the event loop itself because the
        // callbacks arrive through it.
        bool done = false;
        payment->initialize([&](const std::string&) { done = true; }, [&](int, const std::string&) { done = true; },
                            nullptr);
        while (!done) lang::event::processEvents(0.0f);
    }
    util::JSON walletFixture;
    std::shared_ptr<qvs::WexelDeviceIdentity> identity;
    std::unique_ptr<qvs::Payment> payment;
};

Commerce& commerce() {
    static Commerce* c = new Commerce();  // lives for the run
    return *c;
}

// Returning the full byte count tells libcurl the data was taken; a smaller number would abort the
// transfer. An answer may come in several pieces, hence the append.
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One bare request with the identity's two header lines; the body is returned.
std::string bareRequest(const std::string& path, const std::string* postBody) {
    // A new easy handle for each call means a new connection too, since libcurl keeps open
    // connections with the handle.
    Commerce& c = commerce();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-Access-Token: " + c.identity->getCurrentAccessToken()).c_str());
    headers = curl_slist_append(headers, ("Wexel-Sgs: " + c.identity->getSegment()).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    const std::string url = c.server->url() + path;
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // A null postBody leaves the handle at its default, GET. Otherwise libcurl keeps the pointer
    // without copying, so the caller's string must live until the transfer ends; its length is
    // taken up to the first zero byte.
    if (postBody) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody->c_str());
    curl_easy_perform(easy);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return body;
}

// Turns a call with callbacks into a blocking one: start receives two callbacks that set the same
// flag, and the loop handles events on this thread until one has run. A start that calls neither
// would leave it looping.
void awaitText(const std::function<void(const qvs::Payment::OnText&, const qvs::Payment::OnError&)>& start) {
    bool done = false;
    start([&](const std::string&) { done = true; }, [&](int, const std::string&) { done = true; });
    while (!done) lang::event::processEvents(0.0f);
}

void BM_Catalog_ours(benchmark::State& state) {
    Commerce& c = commerce();
    for (auto _ : state) {
        // awaitText returns after the answer has been handled, so the catalog read on the next
        // line is the one just fetched.
        awaitText([&](const qvs::Payment::OnText& ok, const qvs::Payment::OnError& err) { c.payment->fetchCatalog(ok, err); });
        benchmark::DoNotOptimize(c.payment->getCatalog().size());
    }
}

void BM_Catalog_peer(benchmark::State& state) {
    for (auto _ : state) {
        const util::JSON parsed = util::JSON::parse(bareRequest("/catalog/1/apps/app/products?backend=1&bundleId=b", nullptr));
        benchmark::DoNotOptimize(parsed.size());
    }
}

// Relies on the 500-voucher wallet being in place, which is why the purchase benchmarks restore it
// at their end.
void BM_Wallet_ours(benchmark::State& state) {
    Commerce& c = commerce();
    for (auto _ : state) {
        awaitText([&](const qvs::Payment::OnText& ok, const qvs::Payment::OnError& err) { c.payment->fetchWallet(ok, err); });
        benchmark::DoNotOptimize(c.payment->getVouchers().size());
    }
}

void BM_Wallet_peer(benchmark::State& state) {
    for (auto _ : state) {
        const util::JSON parsed = util::JSON::parse(bareRequest("/wallet/1/apps/app/vouchers", nullptr));
        benchmark::DoNotOptimize(parsed.size());
    }
}

// An empty store, queue and wallet, as at a first start (not timed).
void resetPurchaseState() {
    Commerce& c = commerce();
    // The queue is shut down before its files go, so that a running queue does not work on while
    // its journal is deleted. std::remove just reports a missing file, so the first call needs no
    // special case.
    qvs::payment::TransactionQueue::shutdown();
    std::remove((c.folder + "/" + platform::PaymentQueue::FILE_NAME).c_str());
    std::remove((c.folder + "/" + qvs::payment::TransactionQueue::JOURNAL_NAME).c_str());
    // Reloading after the store file is gone starts the payment queue without the earlier
    // purchases; the bundle id is then set again, in the same order as in the constructor.
    platform::PaymentQueue::defaultQueue().reload();
    platform::PaymentQueue::defaultQueue().setBundleId(BUNDLE);
    c.server->setSection("wallet", util::JSON(util::JSON::Type::Object));
    qvs::payment::startStoreKitObserving("", "");
    // Waits until initialization has ended, so none of its work runs on into the timed part.
    awaitText([&](const qvs::Payment::OnText& ok, const qvs::Payment::OnError& err) {
        c.payment->initialize(ok, err, nullptr);
    });
}

void BM_Purchase_ours(benchmark::State& state) {
    Commerce& c = commerce();
    qvs::payment::startStoreKitObserving("", "");
    // A copy, not a reference, because resetPurchaseState initializes the Payment object again
    // before each purchase.
    const qvs::Payment::Product product = c.payment->getCatalog().at(0);
    for (auto _ : state) {
        state.PauseTiming();
        resetPurchaseState();
        state.ResumeTiming();
        bool done = false, failed = false;
        std::string id;
        // A nonzero result means the purchase was not started. The loop is then left before the
        // wait, which could otherwise go on without a callback to end it.
        if (c.payment->purchaseProduct(
            product, [&](const qvs::Payment::Info&) { done = true; },
            [&](int, const qvs::Payment::Info&) {
                done = true;
                failed = true;
            },
            id, nullptr) != 0) {
            state.SkipWithError("purchase refused");
            break;
        }
        while (!done) lang::event::processEvents(0.0f);
        // SkipWithError does not leave the loop by itself, so a break has to follow.
        if (failed) {
            state.SkipWithError("purchase failed");
            break;
        }
    }
    // Both breaks above lead here as well, so the shared wallet is restored after an error too.
    c.server->setSection("wallet", c.walletFixture);
}

void BM_Purchase_peer(benchmark::State& state) {
    Commerce& c = commerce();
    util::JSON body(util::JSON::Type::Object);
    // Id and token follow the pattern used for the first catalog entry, so this is the same
    // product that the other purchase benchmark buys.
    body["productId"] = util::JSON("product.0");
    body["token"] = util::JSON("token-product.0");
    // The receipt the store would hold for that one purchase, so the server
    // checks and credits it as it does ours.
    util::JSON receipt(util::JSON::Type::Object);
    receipt["bundleId"] = util::JSON(BUNDLE);
    receipt["transactions"][0]["id"] = util::JSON("1000000001");
    receipt["transactions"][0]["productId"] = util::JSON("product.0");
    receipt["transactions"][0]["userName"] = util::JSON(qvs::payment::TransactionQueue::sha256Hex(""));
    // The receipt travels as Base64 text inside the JSON body. It must be complete by now, since
    // later changes to it would not reach the encoded copy.
    body["receipt"] = util::JSON(util::Base64::encode(receipt.toString()));
    // Must equal the transaction id written into the receipt above.
    body["storeTransactionId"] = util::JSON("1000000001");
    body["transactionId"] = util::JSON("T");
    body["restore"] = false;
    const std::string text = body.toString();
    const std::string file = c.folder + "/peer.json";
    for (auto _ : state) {
        state.PauseTiming();
        // Brings the server's wallet back to empty, so that the same transaction id can be sent
        // again in the next iteration. Both purchase benchmarks do this with the timer paused.
        resetPurchaseState();
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::JSON::parse(bareRequest("/wallet/1/apps/app/paymentBroker/purchase", &text)));
        for (int i = 0; i < PURCHASE_FILE_WRITES; ++i) {
            {
                // The inner block closes the stream, and so flushes it, before the rename;
                // otherwise the final name could point to a file that is still incomplete.
                std::ofstream out(file + ".tmp", std::ios::binary | std::ios::trunc);
                out << text;
            }
            // On POSIX systems the rename replaces an existing file in one step, so a reader finds
            // either the old content or the new.
            std::rename((file + ".tmp").c_str(), file.c_str());
        }
    }
    c.server->setSection("wallet", c.walletFixture);
}

// These benchmarks wait for the server and for events, so real time is reported rather than the
// CPU time of this thread.
BENCHMARK(BM_Catalog_ours)->Name("Catalog200/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Catalog_peer)->Name("Catalog200/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wallet_ours)->Name("Wallet500/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wallet_peer)->Name("Wallet500/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Purchase_ours)->Name("PurchaseRoundTrip/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Purchase_peer)->Name("PurchaseRoundTrip/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

PLUMORA_BENCH_MAIN()
