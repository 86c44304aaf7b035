/*
 * Carries each purchase from the store's report to a finished store transaction, saving the
 * journal along the way. Store reports enter through updatedTransactions, onStore turns them into
 * stages, pump posts one TO_POST entry to the handler and answer records the verdict.
 * deliverPending then tells the listener, and finishDelivered drops entries whose final status was
 * told and finishes them at the store. Delivery has to come before finishing, because finishing
 * only takes entries whose status equals reportedStatus. Without a handler entries wait in
 * TO_POST, without a listener in FINISHING.
 */
#include <payment/TransactionQueue.h>

#include <lang/Clock.h>
#include <lang/EventProcessor.h>
#include <statefile/StateFile.h>
#include <util/RandomUuid.h>


#include <Sha256.h>

#include <algorithm>

namespace qvs {
namespace payment {
namespace {

const char* const TAG = "Payment";

std::unique_ptr<TransactionQueue>& instance() {
    static std::unique_ptr<TransactionQueue> queue;
    return queue;
}

platform::PaymentQueue& store() { return platform::PaymentQueue::defaultQueue(); }

// Only the cancel code is told apart; every other store error becomes PURCHASE_FAILED.
TransactionStatus storeFailureStatus(int errorCode) {
    return errorCode == platform::PaymentQueue::ERROR_CANCELLED ? PURCHASE_CANCELED : PURCHASE_FAILED;
}

// Doubles from one second: attempts 1, 2 and 3 give 1, 2 and 4 s, 6 gives 32 s, and 7 reaches 64
// s, which is cut to 60. The loop ends once the limit is passed, so a large count cannot overflow
// the delay.
uint64_t backoffMicros(int attempts) {
    uint64_t delay = 1000000;
    for (int i = 1; i < attempts && delay < TransactionQueue::MAX_BACKOFF_MICROS; ++i) delay *= 2;
    return std::min(delay, TransactionQueue::MAX_BACKOFF_MICROS);
}

}  // namespace

TransactionQueue& TransactionQueue::start() {
    if (!instance()) {
        instance().reset(new TransactionQueue);
        // The constructor has already loaded the journal, so what the store reports from here on
        // is matched against saved entries instead of being journaled a second time.
        store().addObserver(instance().get());
    }
    return *instance();
}

TransactionQueue* TransactionQueue::get() { return instance().get(); }

void TransactionQueue::shutdown() { instance().reset(); }

TransactionQueue::TransactionQueue() : alive_(std::make_shared<bool>(true)) {
    platform::StateFile file(JOURNAL_NAME, TAG);
    // journal_ is assigned only after the whole text has parsed; a throw from parseJournal leaves
    // it empty, not half filled.
    file.load([this](const std::string& bytes) { journal_ = parseJournal(bytes); });
}

// Keeps the store from calling a destroyed observer. Late handler answers and ticks are stopped
// separately: alive_ goes with the members, and their weak pointers then fail to lock.
TransactionQueue::~TransactionQueue() { store().removeObserver(this); }

std::string TransactionQueue::sha256Hex(const std::string& text) {
    CSha256 context;
    Sha256_Init(&context);
    Sha256_Update(&context, reinterpret_cast<const Byte*>(text.data()), text.size());
    Byte digest[SHA256_DIGEST_SIZE];
    Sha256_Final(&context, digest);
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        // High half of the byte first, so 0x4f becomes "4f" and the digest 64 characters.
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 15];
    }
    return out;
}

void TransactionQueue::save() {
    platform::StateFile file(JOURNAL_NAME, TAG);
    file.save(journalToText(journal_));
}

// The pointer is good only until journal_ gains or loses an entry; after a call that may do that,
// look the id up again.
PaymentTransaction* TransactionQueue::find(const std::string& transactionId) {
    for (PaymentTransaction& t : journal_)
        if (t.transactionId == transactionId) return &t;
    return nullptr;
}

PaymentTransaction* TransactionQueue::findByStoreId(const std::string& storeId) {
    for (PaymentTransaction& t : journal_)
        if (t.storeTransactionId == storeId) return &t;
    return nullptr;
}

bool TransactionQueue::contains(const std::string& transactionId) const {
    for (const PaymentTransaction& t : journal_)
        if (t.transactionId == transactionId) return true;
    return false;
}

void TransactionQueue::setHandler(PurchaseHandler* handler) {
    handler_ = handler;
    // Frees the slot so that a new handler can be given the entry the old one was posting. The
    // raised serial makes answer() drop a late reply from the old handler.
    inFlight_.clear();
    ++serial_;
    pump();
}

void TransactionQueue::setListener(QueueListener* listener) {
    listener_ = listener;
    // Statuses reached while no listener was set are told now, and the final ones among them can
    // then be finished.
    deliverPending();
    finishDelivered();
}

std::string TransactionQueue::addPurchase(const std::string& productId, const std::string& accountId) {
    PaymentTransaction t;
    t.transactionId = util::randomUuid();
    t.productId = productId;
    journal_.push_back(t);
    // The journal holds the transaction before the store can report it.
    save();
    const std::string storeId = store().addPayment(productId, sha256Hex(accountId));
    // Looked up afresh instead of held as a pointer, so a store report that changes journal_
    // during addPayment does no harm.
    if (PaymentTransaction* p = find(t.transactionId)) {
        p->storeTransactionId = storeId;
        p->originalStoreId = storeId;
    }
    save();
    return t.transactionId;
}

void TransactionQueue::restore() { store().restoreCompletedTransactions(); }

void TransactionQueue::updatedTransactions(const std::vector<platform::StoreTransaction>& transactions) {
    for (const platform::StoreTransaction& t : transactions) onStore(t);
    // One save covers the batch, before the listener or handler hears of it.
    save();
    deliverPending();
    finishDelivered();
    pump();
}

void TransactionQueue::restoreFinished(const std::string& error) {
    if (listener_) listener_->storeRestoreFinished(error);
}

void TransactionQueue::onStore(const platform::StoreTransaction& t) {
    using platform::StoreTransaction;
    if (t.finished) return;
    PaymentTransaction* p = findByStoreId(t.id);
    if (!p) {
        // A payment still in progress has nothing to post or to tell, so it gets no entry.
        if (t.state == StoreTransaction::PURCHASING) return;
        // Reported without a journal entry: a restore, or a purchase our journal lost.
        PaymentTransaction n;
        n.transactionId = util::randomUuid();
        n.storeTransactionId = t.id;
        // A transaction that names no original counts as its own.
        n.originalStoreId = t.originalId.empty() ? t.id : t.originalId;
        n.productId = t.productId;
        n.restore = t.state == StoreTransaction::RESTORED;
        journal_.push_back(n);
        p = &journal_.back();
    }
    if (p->stage == PaymentTransaction::FINISHING) return;  // its status is known; finishing follows
    switch (t.state) {
    case StoreTransaction::PURCHASING: break;
    // Only the status changes. An entry at AT_STORE is told as pending, but pump passes over it
    // until a PURCHASED report moves it on.
    case StoreTransaction::DEFERRED: p->status = PURCHASE_PENDING; break;
    case StoreTransaction::FAILED:
        p->status = storeFailureStatus(t.errorCode);
        // A failed payment has no receipt to post, so it skips TO_POST.
        p->stage = PaymentTransaction::FINISHING;
        break;
    case StoreTransaction::PURCHASED:
    case StoreTransaction::RESTORED: p->stage = PaymentTransaction::TO_POST; break;
    }
}

void TransactionQueue::deliverPending() {
    if (!listener_) return;
    // Collect first: the listener may start purchases, which grow the journal.
    std::vector<std::string> ids;
    for (const PaymentTransaction& t : journal_)
        if (t.status >= 0 && t.status != t.reportedStatus) ids.push_back(t.transactionId);
    for (const std::string& id : ids) {
        PaymentTransaction* t = find(id);
        // An earlier listener call in this loop may have removed the entry or detached the
        // listener, so both are checked each round.
        if (!t || !listener_) continue;
        // Marked and saved before the call, so a nested deliverPending, or a restart during the
        // callback, does not tell the same status twice.
        t->reportedStatus = t->status;
        save();
        // The listener gets a copy because a purchase it starts can reallocate journal_ and leave
        // t dangling.
        const PaymentTransaction copy = *t;
        listener_->transactionUpdated(copy);
    }
}

void TransactionQueue::finishDelivered() {
    bool changed = false;
    for (auto it = journal_.begin(); it != journal_.end();) {
        if (it->stage == PaymentTransaction::FINISHING && it->status == it->reportedStatus) {
            // Copied out because erase destroys the entry that holds it.
            const std::string storeId = it->storeTransactionId;
            it = journal_.erase(it);
            changed = true;
            if (!storeId.empty()) store().finishTransaction(storeId);
        } else {
            ++it;
        }
    }
    // Saved after the store was told: if the process stops in between, the entry is still on disk
    // as FINISHING and gets finished after the next start.
    if (changed) save();
}

void TransactionQueue::pump() {
    if (!handler_ || !inFlight_.empty()) return;
    const uint64_t now = lang::clock::nowMicros();
    uint64_t next = 0;
    for (const PaymentTransaction& t : journal_) {
        if (t.stage != PaymentTransaction::TO_POST) continue;
        if (t.notBeforeMicros > now) {
            // Keeps the earliest due time among the waiting entries: with entries due at 5 s and 3
            // s, next ends as 3 s. A waiting entry does not hold up a later one that is ready.
            if (next == 0 || t.notBeforeMicros < next) next = t.notBeforeMicros;
            continue;
        }
        // The slot, serial and copies are all set before the handler is called, since it may
        // answer at once; answer() then needs a matching slot and may erase t. For the same reason
        // the loop is left right after the call.
        inFlight_ = t.transactionId;
        const unsigned serial = ++serial_;
        const std::weak_ptr<bool> alive = alive_;
        const std::string id = t.transactionId;
        const PaymentTransaction copy = t;
        handler_->handlePurchase(copy, [this, alive, serial, id](const PurchaseAnswer& a) {
            if (alive.lock()) answer(serial, id, a);
        });
        return;
    }
    if (next) scheduleTick(next);
}

void TransactionQueue::answer(unsigned serial, const std::string& transactionId, const PurchaseAnswer& a) {
    // If setHandler raised serial_ from 4 to 5 during a post, the answer carrying 4 is dropped. A
    // repeated answer is dropped too, because the first one emptied inFlight_.
    if (serial != serial_ || inFlight_ != transactionId) return;
    inFlight_.clear();
    PaymentTransaction* t = find(transactionId);
    if (!t) {
        // The slot is free again, so go on with the next entry, or the queue would stall until
        // some other event.
        pump();
        return;
    }
    const uint64_t now = lang::clock::nowMicros();
    if (!a.answered) {
        // Counted before the delay is worked out, so the first miss waits 1 s. The stage stays
        // TO_POST, which is what makes pump post it again.
        ++t->attempts;
        t->notBeforeMicros = now + backoffMicros(t->attempts);
        save();
        const PaymentTransaction copy = *t;
        if (listener_) listener_->postUnanswered(copy);
    } else if (a.status == PURCHASE_WAITING) {
        // WAITING is a real answer, so the backoff starts over. The entry stays in TO_POST and is
        // posted again after 30 s.
        t->attempts = 0;
        t->status = PURCHASE_WAITING;
        t->answered = true;
        t->receiptId = a.receiptId;
        t->notBeforeMicros = now + WAITING_RETRY_MICROS;
        // A second WAITING is a new status change for the listener too.
        t->reportedStatus = -1;
        save();
    } else {
        t->status = a.status;
        t->answered = true;
        t->receiptId = a.receiptId;
        t->stage = PaymentTransaction::FINISHING;
        save();
    }
    deliverPending();
    finishDelivered();
    pump();
}

void TransactionQueue::scheduleTick(uint64_t atMicros) {
    // A tick due earlier or at the same time is enough, as its pump works out the next due time.
    // An earlier request lowers tickAt_, which a tick already queued reads when it runs.
    if (tickAt_ != 0 && tickAt_ <= atMicros) return;
    tickAt_ = atMicros;
    const std::weak_ptr<bool> alive = alive_;
    // The due time is read through the clock seam, not the processor's frame
    // steps: the tick runs once per pump and re-arms itself until it is reached.
    lang::event::EventProcessor::getDefault().enqueueFunction(
        0,
        [this, alive] {
            if (!alive.lock()) return;
            const uint64_t due = tickAt_;
            // Cleared before re-arming; otherwise scheduleTick would see the same due time as
            // already scheduled and return without queueing anything.
            tickAt_ = 0;
            if (lang::clock::nowMicros() < due) {
                scheduleTick(due);
                return;
            }
            pump();
        },
        0.0f);
}

}  // namespace payment
}  // namespace qvs
