// The payment service's set-up, catalog and wallet.
#include <payment/detail/PaymentImpl.h>

#include <core/Exception.h>
#include <lang/Format.h>
#include <storekit/PaymentQueue.h>

namespace qvs {
namespace {

// Turns the kind of a failed catalog load into the service's error code. Any kind but 3 and 4
// counts as REQUEST_FAILED, so a new kind needs its own case to be told apart.
int errorCodeOf(int kind) {
    switch (kind) {
    case 3: return Payment::INVALID_RESPONSE;
    case 4: return Payment::REFUSED;
    default: return Payment::REQUEST_FAILED;
    }
}

}  // namespace

Payment::Impl::Impl(const std::shared_ptr<IdentitySessionBase>& identity, int backend, const std::string& bundleId,
                    bool useWallet)
    : AsyncServiceBase("Payment"), identity_(identity), backend_(backend), bundleId_(bundleId),
      useWallet_(useWallet), catalog_(*this, identity), wallet_(*this, identity), alive_(std::make_shared<bool>(true)) {}

Payment::Impl::~Impl() {
    if (payment::TransactionQueue* q = payment::TransactionQueue::get()) {
        // The queue outlives this object and holds plain pointers to it. Each is cleared only if
        // it still points here, so a newer service that has taken over the queue stays attached.
        if (q->handler() == this) q->setHandler(nullptr);
        if (q->listener() == this) q->setListener(nullptr);
    }
    unlinkRun();
    // Done in the destructor body, while the members that the worker's callbacks use still exist;
    // they are destroyed only after the body ends.
    stopThread();
}

// Loads the catalog, then the wallet if one is used, and only then attaches to the queue. A
// failure in either load ends in fail, a success of both in done.
void Payment::Impl::initialize(const OnText& onSuccess, const OnError& onError, const OnInfo& onPurchase) {
    initPurchase_ = onPurchase;
    // Started before the loads, so that what the store reports meanwhile is journaled and waits
    // for the listener and handler set in done.
    payment::TransactionQueue::start();
    auto fail = [this, onError](int code, const std::string& text) {
        // Also turns isEnabled() off again when a repeated initialize fails after an earlier
        // success.
        initialized_ = false;
        if (onError) onError(code, text);
    };
    auto done = [this, onSuccess] {
        initialized_ = true;
        // The caller hears of success before the queue is attached, so transactions kept from an
        // earlier run are reported only after that.
        if (onSuccess) onSuccess("");
        payment::TransactionQueue& q = payment::TransactionQueue::start();
        // The listener goes first, so saved statuses are told before setHandler starts posting
        // receipts.
        q.setListener(this);
        q.setHandler(this);
    };
    loadCatalog(
        [this, done, fail] {
            if (useWallet_)
                loadWallet(done, fail);
            else
                done();
        },
        fail);
}

void Payment::Impl::fetchCatalog(const OnText& onSuccess, const OnError& onError) {
    // Both callbacks are required because loadCatalog calls onError unchecked; if one is missing,
    // nothing is requested.
    if (!onSuccess || !onError) return;
    loadCatalog([onSuccess] { onSuccess(""); }, onError);
}

// then and onError run on the main thread, one of them once.
void Payment::Impl::loadCatalog(const std::function<void()>& then, const OnError& onError) {
    catalog_.load(
        backend_, bundleId_,
        [this, then, onError](const std::vector<catalog::CatalogProduct>& products) {
            // The answer arrives on the worker, so the state changes move to the main thread
            // together with a copy of the products.
            post([this, then, onError, products] {
                serverProducts_ = products;
                // Prices from an earlier load do not belong to the new list. Until the store
                // answers, getCatalog() lists the products with an empty price.
                storeAnswered_ = false;
                std::vector<std::string> ids;
                for (const auto& p : products) ids.push_back(p.productId);
                const std::weak_ptr<bool> alive = alive_;
                platform::ProductRequest::start(
                    ids, [this, alive, then, onError](const std::vector<platform::StoreProduct>& found,
                                                      const std::vector<std::string>&, const std::string& error) {
                        if (!alive.lock()) return;
                        // storeAnswered_ stays false on this path, so the server's products remain
                        // listed without prices although the load reports an error.
                        if (!error.empty()) {
                            post([onError, error] { onError(STORE_ERROR, error); });
                            return;
                        }
                        storeProducts_ = found;
                        storeAnswered_ = true;
                        // Posted rather than called, so then runs after the store's completion has
                        // returned, as the error path does.
                        post(then);
                    });
            });
        },
        [this, onError](int kind, const std::string& message) {
            post([onError, kind, message] { onError(errorCodeOf(kind), message); });
        });
}

void Payment::Impl::loadWallet(const std::function<void()>& then, const OnError& onError) {
    wallet_.fetchVouchers(answerTo(
        [this, then](const std::string& body) -> std::function<void()> {
            std::vector<Voucher> vouchers;
            for (const wallet::VoucherRecord& v : wallet::readVouchers(body))
                vouchers.emplace_back(v.id, v.productId, v.consumable, v.clientData, v.sourceType, v.sourceId);
            // Parsing was done on the worker; only the swap runs on the main thread. The list is
            // replaced whole, so a body that cannot be read leaves the old vouchers in place.
            return [this, then, vouchers] {
                vouchers_ = vouchers;
                then();
            };
        },
        onError, false));
}

// Builds the callback that turns an HTTP answer into one posted action. A 200 goes to the reader,
// and so does a 204 if accepted; a 404 gives REFUSED with the body as text; a 500 gives
// REQUEST_FAILED, with "Payment: HTTP status 500" when the body is empty. A 204 that is not
// accepted also ends as REQUEST_FAILED.
wallet::WalletClient::OnAnswer Payment::Impl::answerTo(const Reader& read, const OnError& onError, bool accept204) {
    return [this, read, onError, accept204](int status, const std::string& body) {
        std::function<void()> action;
        if (status == 200 || (accept204 && status == 204)) {
            try {
                action = read(body);
            } catch (const Exception& e) {
                // Copied because e is gone by the time the action runs.
                const std::string message = e.what();
                action = [onError, message] { onError(INVALID_RESPONSE, message); };
            }
        } else if (status >= 400 && status < 500) {
            action = [onError, body] { onError(REFUSED, body); };
        } else {
            const std::string message =
                body.empty() ? lang::Format("Payment: HTTP status {0}", status).toString() : body;
            action = [onError, message] { onError(REQUEST_FAILED, message); };
        }
        post(action);
    };
}

bool Payment::Impl::isEnabled() const {
    // The store is asked on each call, so a change in whether payments are allowed shows without a
    // new initialize.
    return initialized_ && platform::PaymentQueue::defaultQueue().canMakePayments();
}

// Joins the two lists in the server's order. Once the store has answered, a product it did not
// return is left out: with a, b, c from the server and c, a from the store, the result is a, c.
std::vector<Payment::Product> Payment::Impl::getCatalog() const {
    std::vector<Product> out;
    for (const catalog::CatalogProduct& p : serverProducts_) {
        if (!storeAnswered_) {
            out.emplace_back(p.productId, "", p.clientData);
            continue;
        }
        for (const platform::StoreProduct& s : storeProducts_) {
            if (s.productId != p.productId) continue;
            out.emplace_back(p.productId, s.localizedPrice, p.clientData);
            break;
        }
    }
    return out;
}

std::string Payment::Impl::tokenOf(const std::string& productId) const {
    for (const catalog::CatalogProduct& p : serverProducts_)
        if (p.productId == productId) return p.token;
    // An unknown product gives the same empty string as a product with an empty token, so a caller
    // cannot tell the two apart.
    return "";
}

void Payment::Impl::fetchWallet(const OnText& onSuccess, const OnError& onError) {
    if (!onSuccess || !onError) return;
    if (!useWallet_) {
        // Without a wallet this still reports success, posted like the answer of a real request,
        // so the callback does not run inside fetchWallet.
        vouchers_.clear();
        post([onSuccess] { onSuccess(""); });
        return;
    }
    loadWallet([onSuccess] { onSuccess(""); }, onError);
}

void Payment::Impl::consumeVoucher(const Voucher& voucher, const OnText& onSuccess, const OnError& onError) {
    if (!onSuccess || !onError) return;
    // The id is copied because the answer comes after this call has returned, when the caller's
    // voucher may no longer exist.
    const std::string id = voucher.getId();
    wallet_.consumeVoucher(id, answerTo(
                                   [this, id, onSuccess](const std::string&) -> std::function<void()> {
                                       return [this, id, onSuccess] {
                                           // Removes the voucher locally instead of loading the
                                           // wallet again. It is searched by id when the answer
                                           // arrives, since a wallet load in between may have
                                           // replaced the list; if it is absent, nothing is erased
                                           // and success is still reported.
                                           for (auto it = vouchers_.begin(); it != vouchers_.end(); ++it) {
                                               if (it->getId() != id) continue;
                                               vouchers_.erase(it);
                                               break;
                                           }
                                           onSuccess(id);
                                       };
                                   },
                                   onError, true));
}

void Payment::Impl::redeemCode(const std::string& code, const OnCode& onSuccess, const OnError& onError) {
    if (!onSuccess || !onError) return;
    // The error callback is wrapped so that the caller gets the code it tried to redeem in place
    // of the message text.
    wallet_.redeemCode(code, answerTo(
                                 [code, onSuccess](const std::string& body) -> std::function<void()> {
                                     // Read here on the worker, inside answerTo's try block, so an
                                     // unreadable body becomes INVALID_RESPONSE. Inside the
                                     // returned action the exception would escape on the main
                                     // thread.
                                     const std::string voucherId = wallet::readVoucherId(body);
                                     return [code, onSuccess, voucherId] { onSuccess(code, voucherId); };
                                 },
                                 [code, onError](int errorCode, const std::string&) { onError(errorCode, code); },
                                 false));
}

void Payment::Impl::verifyReward(const std::string& ruleId, const OnReward& onSuccess, const OnError& onError) {
    if (!onSuccess || !onError) return;
    wallet_.verifyReward(ruleId, answerTo(
                                     [onSuccess](const std::string& body) -> std::function<void()> {
                                         const wallet::RewardState r = wallet::readReward(body);
                                         // Only passes the values on; no reward state is kept
                                         // here, so each check is a new request.
                                         return [onSuccess, r] { onSuccess(r.id, r.nextAvailability); };
                                     },
                                     onError, false));
}

void Payment::Impl::reportReward(const std::string& ruleId, const OnText& onSuccess, const OnError& onError) {
    if (!onSuccess || !onError) return;
    wallet_.reportReward(ruleId, answerTo(
                                     [onSuccess](const std::string& body) -> std::function<void()> {
                                         const std::string voucherId = wallet::readVoucherId(body);
                                         // vouchers_ is not touched, so getVouchers() keeps its
                                         // old list until the wallet is loaded again.
                                         return [onSuccess, voucherId] { onSuccess(voucherId); };
                                     },
                                     onError, false));
}

}  // namespace qvs
