/*
 * Simulates a store's payment queue whose transactions survive a restart through a JSON state
 * file. A payment takes the next scripted outcome, is stored and saved, and is then reported to
 * the observers through the event processor rather than during the call. Observers finish
 * transactions by id, which marks a purchase as finished and removes one in another state;
 * finished purchases are what a restore repeats under new ids. A generation number ties queued
 * reports to the current run, so that a reload silences those still waiting.
 */
#include <storekit/PaymentQueue.h>

#include <lang/EventProcessor.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <statefile/StateFile.h>
#include <util/JSON.h>

namespace platform {
namespace {

const char* const TAG = "StoreKit";

util::JSON toJSON(const StoreTransaction& t) {
    util::JSON j(util::JSON::Type::Object);
    j["id"] = t.id;
    j["originalId"] = t.originalId;
    j["productId"] = t.productId;
    j["userName"] = t.userName;
    j["state"] = static_cast<int>(t.state);
    j["errorCode"] = t.errorCode;
    j["finished"] = t.finished;
    return j;
}

}  // namespace

// Reads the text written by storeTransactionsToText(). nextId is assigned before the list is
// checked, so a caller must not rely on it after an exception; load() passes a local for this
// reason.
std::vector<StoreTransaction> parseStoreTransactions(const std::string& text, long long& nextId) {
    const util::JSON root = util::JSON::parse(text);
    nextId = root.getInt64("nextId");
    // Numbers start at 1, and a smaller one would produce ids below the range that addPayment()
    // uses.
    if (nextId < 1) throw lang::Exception(lang::Format("StoreKit: bad next transaction number {0}", nextId));
    std::vector<StoreTransaction> out;
    for (const util::JSON& j : root.getArray("transactions")) {
        StoreTransaction t;
        t.id = j.getString("id");
        t.originalId = j.getString("originalId");
        t.productId = j.getString("productId");
        t.userName = j.getString("userName");
        const int state = j.getInt("state");
        // Checked before the cast, so that a number outside PURCHASING to DEFERRED never becomes a
        // State.
        if (state < StoreTransaction::PURCHASING || state > StoreTransaction::DEFERRED)
            throw lang::Exception(lang::Format("StoreKit: bad transaction state {0}", state));
        t.state = static_cast<StoreTransaction::State>(state);
        t.errorCode = j.getInt("errorCode");
        t.finished = j.getBool("finished");
        if (t.id.empty()) throw lang::Exception("StoreKit: transaction without id");
        out.push_back(t);
    }
    return out;
}

std::string storeTransactionsToText(const std::vector<StoreTransaction>& transactions, long long nextId) {
    util::JSON root(util::JSON::Type::Object);
    root["nextId"] = static_cast<int64_t>(nextId);
    util::JSON list(util::JSON::Type::Array);
    for (const StoreTransaction& t : transactions) list.asArray().push_back(toJSON(t));
    root["transactions"] = list;
    return root.toString();
}

PaymentQueue& PaymentQueue::defaultQueue() {
    // Built on the first call, which reads the state file at once, so the application-data folder
    // has to be set before then.
    static PaymentQueue queue;
    return queue;
}

PaymentQueue::PaymentQueue() { load(); }

void PaymentQueue::load() {
    // Start from an empty queue: this is what remains when the file is missing or rejected.
    transactions_.clear();
    nextId_ = 1;
    StateFile file(FILE_NAME, TAG);
    file.load([this](const std::string& bytes) {
        long long next = 1;
        std::vector<StoreTransaction> loaded = parseStoreTransactions(bytes, next);
        // Members change only after the whole text has parsed. An exception from the line above
        // leaves the empty list and number 1, and StateFile treats the file as damaged.
        transactions_ = std::move(loaded);
        nextId_ = next;
    });
}

void PaymentQueue::save() {
    StateFile file(FILE_NAME, TAG);
    try {
        file.save(storeTransactionsToText(transactions_, nextId_));
    } catch (const util::JSON::NotUTF8& e) {
        // A product or user name that is not UTF-8: the last good file stays.
        lang::log::log("StoreKit", __FILE__, "save", __LINE__, lang::log::ERROR, "Transactions not written: %s",
                       e.what());
    }
}

void PaymentQueue::reload() {
    // Reports already queued carry the old number and return without calling anyone, even if
    // observers are added again before they run. The bundle id is not reset here.
    ++generation_;
    observers_.clear();
    scripts_.clear();
    finished_.clear();
    canMakePayments_ = true;
    receiptCorrupt_ = false;
    restoreError_.clear();
    load();
}

// The pointer goes into transactions_, so adding or erasing an element can invalidate it.
StoreTransaction* PaymentQueue::find(const std::string& id) {
    for (StoreTransaction& t : transactions_)
        if (t.id == id) return &t;
    return nullptr;
}

void PaymentQueue::report(const std::vector<StoreTransaction>& changed) {
    if (changed.empty()) return;
    // The list and the generation are captured by value: observers get the states as they were
    // when reported, even if the transactions change before the event runs.
    const unsigned generation = generation_;
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [this, changed, generation] {
            if (generation != generation_) return;
            // A copy: an observer may add or remove observers while told.
            const std::vector<TransactionObserver*> observers = observers_;
            for (TransactionObserver* o : observers) {
                // An observer removed by an earlier one in this round may no longer exist, so the
                // pointer is looked up again before the call. One added during the round is not in
                // the copy and gets its own report from addObserver().
                bool still = false;
                for (TransactionObserver* p : observers_) still = still || p == o;
                if (still) o->updatedTransactions(changed);
            }
        },
        0.0f);
}

void PaymentQueue::addObserver(TransactionObserver* observer) {
    // Adding an observer twice neither registers it again nor repeats the report.
    for (TransactionObserver* o : observers_)
        if (o == observer) return;
    observers_.push_back(observer);
    std::vector<StoreTransaction> open;
    for (const StoreTransaction& t : transactions_)
        if (!t.finished) open.push_back(t);
    // This goes to all registered observers, not just the new one, so earlier observers can see an
    // unfinished transaction again.
    report(open);
}

void PaymentQueue::removeObserver(TransactionObserver* observer) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
        if (*it != observer) continue;
        observers_.erase(it);
        return;
    }
}

std::string PaymentQueue::addPayment(const std::string& productId, const std::string& userName) {
    StoreTransaction t;
    // The first payment, with nextId_ at 1, gets "1000000001". The number is saved with the
    // transactions, so ids continue after a restart.
    t.id = std::to_string(1000000000LL + nextId_++);
    t.originalId = t.id;
    t.productId = productId;
    t.userName = userName;
    // This copy keeps PURCHASING while t moves on, so one report carries both states in order,
    // such as PURCHASING then DEFERRED. Only the final state is stored.
    std::vector<StoreTransaction> changed{t};  // PURCHASING first
    PaymentScript script;
    if (!scripts_.empty()) {
        script = scripts_.front();
        scripts_.pop_front();
    }
    switch (script.outcome) {
    case APPROVE: t.state = StoreTransaction::PURCHASED; break;
    case FAIL:
        t.state = StoreTransaction::FAILED;
        t.errorCode = script.errorCode;
        break;
    case CANCEL:
        t.state = StoreTransaction::FAILED;
        t.errorCode = ERROR_CANCELLED;
        break;
    case DEFER: t.state = StoreTransaction::DEFERRED; break;
    }
    transactions_.push_back(t);
    // Saved before the report is queued, so a reload in between still finds the transaction and
    // addObserver() can report it.
    save();
    changed.push_back(t);
    report(changed);
    return t.id;
}

void PaymentQueue::approveDeferred(const std::string& id) {
    StoreTransaction* t = find(id);
    // Only a waiting payment can be approved, so a second approval, or one after a decline,
    // changes nothing.
    if (!t || t->state != StoreTransaction::DEFERRED) return;
    t->state = StoreTransaction::PURCHASED;
    const StoreTransaction copy = *t;
    save();
    report({copy});
}

void PaymentQueue::declineDeferred(const std::string& id) {
    StoreTransaction* t = find(id);
    if (!t || t->state != StoreTransaction::DEFERRED) return;
    t->state = StoreTransaction::FAILED;
    t->errorCode = ERROR_UNKNOWN;
    const StoreTransaction copy = *t;
    save();
    report({copy});
}

void PaymentQueue::finishTransaction(const std::string& id) {
    for (auto it = transactions_.begin(); it != transactions_.end(); ++it) {
        if (it->id != id || it->finished) continue;
        // Purchases stay on record: the receipt lists them and restores repeat them.
        if (it->state == StoreTransaction::PURCHASED)
            it->finished = true;
        else
            transactions_.erase(it);
        // Counts are kept apart from transactions_ because the entry may just have been erased.
        // They live in memory only and start over on reload().
        bool counted = false;
        for (auto& f : finished_)
            if (f.first == id) counted = ++f.second > 0;
        if (!counted) finished_.emplace_back(id, 1);
        save();
        // The loop must end here, as erasing has invalidated the iterator.
        return;
    }
}

int PaymentQueue::finishCount(const std::string& id) const {
    for (const auto& f : finished_)
        if (f.first == id) return f.second;
    return 0;
}

void PaymentQueue::restoreCompletedTransactions() {
    const std::string error = restoreError_;
    // The scripted error applies to one restore; the next one succeeds unless failNextRestore() is
    // called again.
    restoreError_.clear();
    std::vector<StoreTransaction> restored;
    if (error.empty()) {
        // A copy, because the loop appends to transactions_, which would invalidate references
        // into it.
        const std::vector<StoreTransaction> all = transactions_;
        for (const StoreTransaction& p : all) {
            // Purchases still unfinished are left out; addObserver() reports those.
            if (p.state != StoreTransaction::PURCHASED || !p.finished) continue;
            StoreTransaction t = p;
            t.id = std::to_string(1000000000LL + nextId_++);
            // For a finished purchase "1000000001" with nextId_ at 2, the restored entry gets id
            // "1000000002" and originalId "1000000001". It needs finishing in its own right, while
            // the purchase stays and can be restored again.
            t.originalId = p.id;
            t.state = StoreTransaction::RESTORED;
            t.finished = false;
            transactions_.push_back(t);
            restored.push_back(t);
        }
        if (!restored.empty()) save();
    }
    report(restored);
    // Queued after the restored transactions and also when there are none, so observers learn of
    // the end of an empty or failed restore too.
    const unsigned generation = generation_;
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [this, error, generation] {
            if (generation != generation_) return;
            const std::vector<TransactionObserver*> observers = observers_;
            for (TransactionObserver* o : observers) o->restoreFinished(error);
        },
        0.0f);
}

void PaymentQueue::failNextRestore(const std::string& error) {
    // An empty error means success to restoreFinished(), so an empty argument is replaced by a
    // text.
    restoreError_ = error.empty() ? std::string("restore failed") : error;
}

void PaymentQueue::scriptPayment(const PaymentScript& script) { scripts_.push_back(script); }

std::string PaymentQueue::appReceipt() const {
    if (receiptCorrupt_) return std::string("\x01\xffnot a receipt{", 15);
    util::JSON root(util::JSON::Type::Object);
    root["bundleId"] = bundleId_;
    util::JSON list(util::JSON::Type::Array);
    for (const StoreTransaction& t : transactions_) {
        // Purchases are listed whether finished or not. Restored entries are left out, since the
        // purchase they repeat is already in the list.
        if (t.state != StoreTransaction::PURCHASED) continue;
        util::JSON j(util::JSON::Type::Object);
        j["id"] = t.id;
        j["productId"] = t.productId;
        j["userName"] = t.userName;
        list.asArray().push_back(j);
    }
    root["transactions"] = list;
    return root.toString();
}

}  // namespace platform
