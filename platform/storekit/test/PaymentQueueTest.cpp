// The store stand-in: asynchronous reports in the store's order, scripted
// outcomes, unfinished transactions kept across a restart, the receipt,
// restores and the product request.
#include <gtest/gtest.h>

#include <fstream>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/EventProcessor.h>
#include <lang/Log.h>
#include <storekit/PaymentQueue.h>
#include <storekit/ProductRequest.h>
#include <util/JSON.h>

namespace {

using platform::PaymentQueue;
using platform::StoreTransaction;

// Gathers what the queue reports. Transactions of successive batches are appended to one flat
// list, so the tests check their order without depending on how they were grouped; each finished
// restore adds its error text, empty when it succeeded.
struct Recorder : platform::TransactionObserver {
    std::vector<StoreTransaction> seen;
    std::vector<std::string> restores;
    void updatedTransactions(const std::vector<StoreTransaction>& t) override {
        seen.insert(seen.end(), t.begin(), t.end());
    }
    void restoreFinished(const std::string& error) override { restores.push_back(error); }
};

// The queue is process-wide while the data folder is new for each test, so the fixture reloads the
// queue on both sides of a test to keep one test's transactions out of the next.
struct StoreTest : ::testing::Test {
    void SetUp() override {
        io::setAppDataPath(dir.path + "/");
        // The order matters: the data path must point at the new folder before reload reads the
        // file, and the observer is added last because a reload drops the observers.
        store().reload();
        store().addObserver(&recorder);
    }
    void TearDown() override {
        // Also makes the queue forget the recorder, which is destroyed with the fixture right
        // after this.
        store().reload();
        platform::ProductRequest::resetScript();
    }
    static PaymentQueue& store() { return PaymentQueue::defaultQueue(); }
    static void pump() {
        // Several rounds, so that work queued while one round runs still gets its turn before the
        // checks.
        for (int i = 0; i < 3; ++i) lang::event::processEvents(0.0f);
    }
    iotest::TempDir dir;
    iotest::FolderGuard folders;
    Recorder recorder;
};

// Sends one payment through each scripted outcome and compares the final report with the expected
// state and error code of its row.
TEST_F(StoreTest, ScriptedOutcomesArriveLaterInOrder) {
    const struct {
        PaymentQueue::Outcome outcome;
        StoreTransaction::State state;
        int error;
    } cases[] = {{PaymentQueue::APPROVE, StoreTransaction::PURCHASED, 0},
                 {PaymentQueue::FAIL, StoreTransaction::FAILED, 7},
                 {PaymentQueue::CANCEL, StoreTransaction::FAILED, PaymentQueue::ERROR_CANCELLED},
                 {PaymentQueue::DEFER, StoreTransaction::DEFERRED, 0}};
    for (const auto& c : cases) {
        // The recorder is shared by the rows, so the reports of the previous one are dropped to
        // keep the count at two.
        recorder.seen.clear();
        // The code 7 is scripted in every row, but only FAIL reports it: APPROVE and DEFER expect
        // 0, and CANCEL expects ERROR_CANCELLED.
        store().scriptPayment({c.outcome, 7});
        const std::string id = store().addPayment("p", "user");
        EXPECT_TRUE(recorder.seen.empty());  // never synchronous
        pump();
        // Each payment gives two reports: PURCHASING first, then the scripted outcome under the id
        // that addPayment returned.
        ASSERT_EQ(recorder.seen.size(), 2u);
        EXPECT_EQ(recorder.seen[0].state, StoreTransaction::PURCHASING);
        EXPECT_EQ(recorder.seen[1].id, id);
        EXPECT_EQ(recorder.seen[1].state, c.state);
        EXPECT_EQ(recorder.seen[1].errorCode, c.error);
        EXPECT_EQ(recorder.seen[1].userName, "user");
    }
}

TEST_F(StoreTest, UnfinishedTransactionsSurviveARestart) {
    const std::string kept = store().addPayment("kept", "u");
    const std::string done = store().addPayment("done", "u");
    // Scripted after the first two payments, so only the third is deferred and the others take the
    // default outcome.
    store().scriptPayment({PaymentQueue::DEFER, 0});
    const std::string deferred = store().addPayment("later", "u");
    pump();
    store().finishTransaction(done);
    store().reload();  // a restart: observers gone, the file read again
    Recorder next;
    store().addObserver(&next);
    pump();
    std::vector<std::string> ids;
    for (const auto& t : next.seen) ids.push_back(t.id);
    // The finished transaction is gone. The other two come back once each, in the order they were
    // added, to an observer that was not there when they were made.
    EXPECT_EQ(ids, (std::vector<std::string>{kept, deferred}));
    store().approveDeferred(deferred);
    pump();
    EXPECT_EQ(next.seen.back().state, StoreTransaction::PURCHASED);
    store().finishTransaction(kept);
    store().finishTransaction(kept);
    // The second finish of the same id finds nothing left to finish and is not counted.
    EXPECT_EQ(store().finishCount(kept), 1);
    // This observer is a local that dies before TearDown reloads the queue, so it has to be taken
    // out here.
    store().removeObserver(&next);
}

// A product or user name that is not UTF-8 used to be written with its bytes
// dropped (another product after a restart): the file is not written then, and
// the last good one stays.
TEST_F(StoreTest, TextThatIsNotUTF8NeverReachesTheFile) {
    store().addPayment("kept", "u");
    pump();
    const std::string path = dir.path + "/" + PaymentQueue::FILE_NAME;
    // The file as one good payment left it is the reference; after both bad payments it must still
    // match byte for byte.
    const std::string before = iotest::readFile(path);
    iotest::LogCapture log;
    // The byte 0xFF occurs nowhere in UTF-8. The pair 0xC0 0xAF below is an overlong form of the
    // slash, which looks like a two-byte sequence but is forbidden. One goes in as the product,
    // the other as the user name, so both fields are covered.
    store().addPayment("p\xff", "u");
    store().addPayment("p", "\xc0\xaf");
    pump();
    EXPECT_TRUE(log.has(lang::log::ERROR, "Transactions not written: Text is not UTF-8"));
    EXPECT_EQ(before, iotest::readFile(path));
}

TEST_F(StoreTest, DamagedFileIsSetAsideAndTheQueueStartsEmpty) {
    {
        // The inner block closes the stream, so the text has reached the file before reload reads
        // it. It is well-formed JSON, but its transaction has a number as id and no other field:
        // the damage is in the content, not in the syntax.
        std::ofstream out(dir.path + "/" + PaymentQueue::FILE_NAME);
        out << "{\"nextId\": 1, \"transactions\": [{\"id\": 5}]}";
    }
    store().reload();
    EXPECT_TRUE(store().transactions().empty());
    std::ifstream aside(dir.path + "/" + PaymentQueue::FILE_NAME + ".damaged");
    EXPECT_TRUE(aside.good());
}

TEST_F(StoreTest, ReceiptListsPurchasesAndRestoreRepeatsFinishedOnes) {
    store().setBundleId("b.id");
    const std::string a = store().addPayment("a", "hash");
    // The cancelled payment is there to be left out: of the two payments only the purchase of a
    // may appear on the receipt.
    store().scriptPayment({PaymentQueue::CANCEL, 0});
    store().addPayment("c", "hash");
    pump();
    const util::JSON receipt = util::JSON::parse(store().appReceipt());
    EXPECT_EQ(receipt.getString("bundleId"), "b.id");
    ASSERT_EQ(receipt.getArray("transactions").size(), 1u);
    EXPECT_EQ(receipt["transactions"][0].getString("id"), a);
    EXPECT_EQ(receipt["transactions"][0].getString("userName"), "hash");

    store().restoreCompletedTransactions();
    pump();
    EXPECT_EQ(recorder.restores, std::vector<std::string>{""});  // nothing finished yet: nothing restored
    store().finishTransaction(a);
    // Drops the reports of the purchases, so the single entry expected below can only come from
    // the restore.
    recorder.seen.clear();
    store().restoreCompletedTransactions();
    pump();
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].state, StoreTransaction::RESTORED);
    EXPECT_EQ(recorder.seen[0].originalId, a);
    // A restore is a new transaction with an id of its own; originalId leads back to the purchase
    // it repeats.
    EXPECT_NE(recorder.seen[0].id, a);
    store().failNextRestore("offline");
    store().restoreCompletedTransactions();
    pump();
    EXPECT_EQ(recorder.restores.back(), "offline");
    store().setReceiptCorrupt(true);
    // A corrupt receipt still comes back as text, but the text no longer parses.
    EXPECT_THROW(util::JSON::parse(store().appReceipt()), util::JSON::JSONException);
}

TEST_F(StoreTest, ProductRequestAnswersLaterWithInvalidIds) {
    platform::ProductRequest::setProducts({{"a", "A", "1 €"}, {"b", "B", "2 €"}});
    std::vector<platform::StoreProduct> products;
    std::vector<std::string> invalid;
    std::string error = "unset";
    int calls = 0;
    auto done = [&](const std::vector<platform::StoreProduct>& p, const std::vector<std::string>& i,
                    const std::string& e) {
        ++calls;
        products = p;
        invalid = i;
        error = e;
    };
    // The catalogue holds a before b and the request asks for b first, with an unknown id in
    // between. The answer must be b, then a, whose price is 1 €, with x listed as invalid.
    platform::ProductRequest::start({"b", "x", "a"}, done);
    EXPECT_EQ(calls, 0);
    pump();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(error, "");
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].productId, "b");
    EXPECT_EQ(products[1].localizedPrice, "1 €");
    EXPECT_EQ(invalid, std::vector<std::string>{"x"});
    platform::ProductRequest::failNextRequest("down");
    platform::ProductRequest::start({"a"}, done);
    pump();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(error, "down");
    // The id a is still in the catalogue, but a failed request brings no products, so the two from
    // the first answer are overwritten with an empty list.
    EXPECT_TRUE(products.empty());
}

}  // namespace
