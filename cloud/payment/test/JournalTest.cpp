// The queue's journal document: round trip, rejected shapes, and a damaged
// journal set aside at start.
#include <gtest/gtest.h>

#include <fstream>

#include <io/AppFolders.h>
#include <io/test/TempDir.h>
#include <lang/Exception.h>
#include <payment/PaymentTransaction.h>
#include <payment/TransactionQueue.h>
#include <storekit/PaymentQueue.h>

namespace {

namespace pay = qvs::payment;

// Neighbouring fields get different values, such as the two store ids and the two statuses, so
// that a mix-up between them shows as well as a loss.
TEST(Journal, RoundTripKeepsEveryPersistedField) {
    pay::PaymentTransaction t;
    t.transactionId = "T-1";
    t.storeTransactionId = "1000000001";
    t.originalStoreId = "1000000000";
    // A quote and a two-byte UTF-8 letter: the first must be escaped in the JSON text, and both
    // must come back unchanged.
    t.productId = "p\"\xc3\xa9";
    t.stage = pay::PaymentTransaction::FINISHING;
    t.status = pay::PURCHASE_REFUNDED;
    t.reportedStatus = pay::PURCHASE_WAITING;
    t.answered = true;
    t.receiptId = "r9";
    t.restore = true;
    t.attempts = 3;
    t.notBeforeMicros = 77;  // not kept: a restart posts at once
    const auto back = pay::parseJournal(pay::journalToText({t}));
    ASSERT_EQ(back.size(), 1u);
    const auto& b = back[0];
    EXPECT_EQ(b.transactionId, t.transactionId);
    EXPECT_EQ(b.storeTransactionId, t.storeTransactionId);
    EXPECT_EQ(b.originalStoreId, t.originalStoreId);
    EXPECT_EQ(b.productId, t.productId);
    EXPECT_EQ(b.stage, t.stage);
    EXPECT_EQ(b.status, t.status);
    EXPECT_EQ(b.reportedStatus, t.reportedStatus);
    EXPECT_TRUE(b.answered);
    EXPECT_EQ(b.receiptId, "r9");
    EXPECT_TRUE(b.restore);
    EXPECT_EQ(b.attempts, 3);
    EXPECT_EQ(b.notBeforeMicros, 0u);
}

TEST(Journal, RejectsOtherShapes) {
    // One valid entry without its closing brace, so that the cases below can add to it or cut it
    // before closing it.
    const std::string good =
        "{\"transactionId\":\"T\",\"storeTransactionId\":\"\",\"originalStoreId\":\"\",\"productId\":\"p\","
        "\"stage\":0,\"status\":-1,\"reportedStatus\":-1,\"answered\":false,\"receiptId\":\"\",\"restore\":false,"
        "\"attempts\":0";
    // The unchanged entry has to parse first. Otherwise the rejections below could come from a
    // mistake in the sample and not from the change made to it.
    EXPECT_EQ(pay::parseJournal("{\"transactions\":[" + good + "}]}").size(), 1u);
    // In order: empty text, a wrong top-level type, a wrong list type, an unclosed list, an extra
    // key, missing keys, and the entry with its last 12 characters, the "attempts":0 pair, cut
    // off.
    for (const std::string& bad : std::vector<std::string>{"", "[]", "{\"transactions\":{}}",
                                  "{\"transactions\":[" + good + "}", "{\"transactions\":[" + good + ",\"x\":1]}",
                                  "{\"transactions\":[{\"transactionId\":\"T\"}]}",
                                  "{\"transactions\":[" + good.substr(0, good.size() - 12) + "}]}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pay::parseJournal(bad), lang::Exception);
    }
    std::string badStage = good;
    // The 9 is the length of "stage":0 with its quotes. The result is still well-formed JSON, so
    // only a range check on the value can reject it; the status below is changed in the same way
    // over 11 characters.
    badStage.replace(badStage.find("\"stage\":0"), 9, "\"stage\":9");
    EXPECT_THROW(pay::parseJournal("{\"transactions\":[" + badStage + "}]}"), lang::Exception);
    std::string badStatus = good;
    badStatus.replace(badStatus.find("\"status\":-1"), 11, "\"status\":42");
    EXPECT_THROW(pay::parseJournal("{\"transactions\":[" + badStatus + "}]}"), lang::Exception);
}

TEST(Journal, DamagedJournalIsSetAsideAtStart) {
    iotest::TempDir dir;
    iotest::FolderGuard folders;
    io::setAppDataPath(dir.path + "/");
    {
        // The inner scope closes the file, so the cut-off text is on disk before the queue starts
        // and reads it.
        std::ofstream out(dir.path + "/" + pay::TransactionQueue::JOURNAL_NAME);
        out << "{\"transactions\": [";
    }
    platform::PaymentQueue::defaultQueue().reload();
    pay::TransactionQueue& q = pay::TransactionQueue::start();
    // Damage does not stop the start: the queue begins empty, and the file is found under its name
    // with ".damaged" added.
    EXPECT_TRUE(q.transactions().empty());
    EXPECT_TRUE(std::ifstream(dir.path + "/" + pay::TransactionQueue::JOURNAL_NAME + ".damaged").good());
    // The queue is shut down here, before the folder guard and the temporary folder are destroyed
    // at the end of the scope.
    pay::TransactionQueue::shutdown();
    platform::PaymentQueue::defaultQueue().reload();
}

// Uses the well-known SHA-256 test value for "abc". The comparison is exact, so upper-case digits
// would fail too.
TEST(Journal, AccountHashIsLowerCaseSha256) {
    EXPECT_EQ(pay::TransactionQueue::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
