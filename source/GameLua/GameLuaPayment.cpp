// The payment bridge: the service's start-up with its retries, purchases,
// restores, wallet, codes and rewards; every answer of the service reaches the
// scripts' table "Payment" or "sendEvent". Main thread only.
#include <GameLua/GameLua.h>

#include <algorithm>
#include <exception>

#include <GameLua/detail/PaymentStatus.h>
#include <core/Exception.h>
#include <lang/Clock.h>
#include <lang/Log.h>

namespace {

// The store's identifier of the application, handed to the payment service.
const std::string& bundleIdentifier() {
    static const std::string id = "org.plumora.full";
    return id;
}

uint64_t nowMillis() { return static_cast<uint64_t>(lang::currentTimeMillis()); }

}  // namespace

// Makes the service once the cloud identity is logged in, and starts it. Until then it returns
// quietly, so it can be called again later; once payment exists it does nothing.
void GameLua::setUpPayment() {
    if (payment || !cloudServicesEnabled) return;
    try {
        std::shared_ptr<services::Identity> identity = cloudConfiguration ? cloudConfiguration->getIdentity() : nullptr;
        if (!identity || !identity->isLoggedIn()) return;
        // The login check above looks at the cloud configuration's identity, while the service is
        // given the account's own one, or null without an account.
        payment = services::current().makePayment(wexelAccount ? wexelAccount->getIdentity() : nullptr,
                                                  bundleIdentifier());
        // If scripts called payment_providerInitialize before there was a service, the state has
        // already moved on and the count is kept: counting from 0, one such call leaves 1, so the
        // first real failure makes it 2.
        if (paymentState == PAYMENT_NOT_INITIALIZED) paymentRetryCount = 0;
        // Set before the call, because the two initialisation callbacks ignore an answer that
        // arrives in any other state, even one given from inside initialize.
        paymentState = PAYMENT_INITIALIZING;
        // The callbacks hold a plain this, so the bridge has to outlive any answer still on its
        // way. The third is the same handler that paymentRequestPurchase passes, so both routes
        // are booked alike.
        payment->initialize([this](const std::string& t) { onPaymentProviderInitialized(t); },
                            [this](int c, const std::string& t) { onPaymentProviderInitializationFailed(c, t); },
                            [this](const qvs::Payment::Info& i) { onPurchaseResponse(i); });
    } catch (const std::exception&) {
        // A service that cannot be made leaves the bridge without payments.
    }
}

// Lets scripts start the service again. Without a service it only counts the request and notes the
// time. With one it acts only from PAYMENT_NOT_INITIALIZED, the state left by the last failed try,
// so a call during a running start or after a successful one changes nothing and brings no answer.
void GameLua::payment_providerInitialize() {
    if (!payment) {
        ++paymentRetryCount;
        paymentRetryTime = nowMillis();
        paymentState = PAYMENT_INIT_RETRY_PENDING;
        return;
    }
    if (paymentState != PAYMENT_NOT_INITIALIZED) return;
    products.clear();
    paymentState = PAYMENT_INITIALIZING;
    paymentRetryCount = 0;
    payment->initialize([this](const std::string& t) { onPaymentProviderInitialized(t); },
                        [this](int c, const std::string& t) { onPaymentProviderInitializationFailed(c, t); },
                        [this](const qvs::Payment::Info& i) { onPurchaseResponse(i); });
}

// Has to be called repeatedly. The failure handlers only note a time and a pending state; the next
// request is sent from here once PAYMENT_RETRY_WAIT_MS has passed. In any state that is not
// pending it does nothing.
void GameLua::paymentRetryStep() {
    if (!payment) return;
    const uint64_t now = nowMillis();
    // If the clock was set back, the unsigned difference would wrap: 1000 minus 5000 gives a huge
    // number and an immediate retry. Taking it as 0 keeps the wait going.
    const uint64_t elapsed = now >= paymentRetryTime ? now - paymentRetryTime : 0;
    if (elapsed < PAYMENT_RETRY_WAIT_MS) return;
    if (paymentState == PAYMENT_INIT_RETRY_PENDING) {
        // Leaving the pending state first keeps the next step from sending a second request while
        // this one is open.
        paymentState = PAYMENT_INITIALIZING;
        payment->initialize([this](const std::string& t) { onPaymentProviderInitialized(t); },
                            [this](int c, const std::string& t) { onPaymentProviderInitializationFailed(c, t); },
                            [this](const qvs::Payment::Info& i) { onPurchaseResponse(i); });
    } else if (paymentState == PAYMENT_CATALOG_RETRY_PENDING) {
        // Marks a repeated fetch, so that onCatalogFetched knows it has to lead the state back to
        // PAYMENT_READY; the first fetch runs without leaving that state.
        paymentState = PAYMENT_CATALOG_RETRYING;
        payment->fetchCatalog([this](const std::string& t) { onCatalogFetched(t); },
                              [this](int c, const std::string& t) { onCatalogFetchFailed(c, t); });
    }
}

void GameLua::onPaymentProviderInitialized(const std::string&) {
    // Drops late or repeated answers: the first one moves the state on, so scripts hear of each
    // start only once.
    if (paymentState != PAYMENT_INITIALIZING) return;
    // The catalog and the state are updated before the scripts are called, so a script may ask for
    // a restore or a new fetch from within this answer.
    products = payment->getCatalog();
    paymentState = PAYMENT_READY;
    lua::LuaTable answer(getState());
    answer.set("status", "SUCCESS");
    answer.set("catalog", makeCatalogTable());
    answerPaymentScripts("onPaymentProviderInitializationResponse", answer);
}

// Counts the failure and either plans another try or gives up. With a limit of N and a count that
// began at 0, failures 1 to N-1 only set the time for paymentRetryStep, and scripts are told at
// failure N.
void GameLua::onPaymentProviderInitializationFailed(int, const std::string&) {
    if (paymentState != PAYMENT_INITIALIZING) return;
    ++paymentRetryCount;
    if (paymentRetryCount < PAYMENT_MAX_TRIES) {
        paymentRetryTime = nowMillis();
        paymentState = PAYMENT_INIT_RETRY_PENDING;
        return;
    }
    // Back to the state from which payment_providerInitialize accepts a new round.
    paymentState = PAYMENT_NOT_INITIALIZED;
    lua::LuaTable answer(getState());
    answer.set("status", "FAILURE");
    answer.set("reason", "UNKNOWN");
    answerPaymentScripts("onPaymentProviderInitializationResponse", answer);
}

void GameLua::payment_catalogFetch() {
    // Refused while a retry is pending or running, so scripts cannot reset the count in the middle
    // of a round.
    if (!payment || paymentState != PAYMENT_READY) return;
    // The count is shared with the initialisation, whose failures may have left it above 0;
    // resetting it gives the catalog its full number of tries.
    paymentRetryCount = 0;
    try {
        payment->fetchCatalog([this](const std::string& t) { onCatalogFetched(t); },
                              [this](int c, const std::string& t) { onCatalogFetchFailed(c, t); });
    } catch (const qvs::Exception&) {
    }
}

void GameLua::onCatalogFetched(const std::string&) {
    if (paymentState == PAYMENT_CATALOG_RETRYING) paymentState = PAYMENT_READY;
    products = payment->getCatalog();
    lua::LuaTable answer(getState());
    answer.set("status", "SUCCESS");
    answer.set("catalog", makeCatalogTable());
    answerPaymentScripts("onCatalogFetchResponse", answer);
}

// Counts like the failed initialisation, but giving up returns to PAYMENT_READY: the service
// itself still works, and products keeps the catalog it had.
void GameLua::onCatalogFetchFailed(int, const std::string&) {
    ++paymentRetryCount;
    if (paymentRetryCount < PAYMENT_MAX_TRIES) {
        paymentRetryTime = nowMillis();
        paymentState = PAYMENT_CATALOG_RETRY_PENDING;
        return;
    }
    paymentState = PAYMENT_READY;
    lua::LuaTable answer(getState());
    answer.set("status", "FAILURE");
    answer.set("reason", "UNKNOWN");
    answerPaymentScripts("onCatalogFetchResponse", answer);
}

// Returns the transaction id, or an empty string if there is no service, the product is unknown,
// the call is refused or a qvs::Exception is thrown. An id only says that the purchase was
// accepted; how it went is told through onPurchaseResponse.
std::string GameLua::paymentRequestPurchase(const std::string& productId) {
    // Before the service exists there is nothing to buy from.
    if (!payment) return "";
    try {
        const std::vector<qvs::Payment::Product> catalog = payment->getCatalog();
        // One tap buys one product: the first of the catalog with the id.
        auto product = std::find_if(catalog.begin(), catalog.end(),
                                    [&](const qvs::Payment::Product& p) { return p.getProductId() == productId; });
        if (product == catalog.end()) return "";
        std::string transactionId;
        // The first two callbacks are empty because the last one already carries every status to
        // onPurchaseResponse. The call fills transactionId, which counts only when the result is
        // 0.
        const int result = payment->purchaseProduct(
            *product, [](const qvs::Payment::Info&) {}, [](int, const qvs::Payment::Info&) {}, transactionId,
            [this](const qvs::Payment::Info& i) { onPurchaseResponse(i); });
        return result == 0 ? transactionId : std::string();
    } catch (const qvs::Exception&) {
        return "";
    }
}

// Books the purchase first and tells the scripts second, so pendingPurchases is kept up even when
// no script listens. A transaction reported first as not final and later as final is added and
// then erased; one whose first report is final never enters the map.
void GameLua::onPurchaseResponse(const qvs::Payment::Info& info) {
    const gamelua::detail::PaymentStatusForm& form = gamelua::detail::paymentStatusForm(info.getStatus());
    const std::string& transactionId = info.getTransactionId();
    // Without an id a later report could not be matched to the entry, so nothing is booked, though
    // scripts are still told.
    if (!transactionId.empty()) {
        if (form.final) {
            pendingPurchases.erase(transactionId);
        } else {
            auto it = pendingPurchases.find(transactionId);
            if (it == pendingPurchases.end())
                pendingPurchases[transactionId] = PendingPurchase{info.getProductId(), info.getStatus()};
            else
                it->second.status = info.getStatus();
        }
    }
    // The comparison relies on the order of the state enumerators, so a new state has to be placed
    // on the right side of PAYMENT_READY.
    if (!isTable("Payment") || paymentState < PAYMENT_READY) return;
    lua::LuaTable scripts = tableField("Payment");
    if (!scripts.isFunction("onPurchaseResponse")) return;
    lua::LuaTable answer(getState());
    answer.set("iapid", info.getProductId());
    answer.set("receipt_id", info.getReceiptId());
    answer.set("transaction_id", transactionId);
    answer.set("status", form.status);
    if (*form.reason) answer.set("reason", form.reason);
    scripts.call("onPurchaseResponse", answer);
}

void GameLua::paymentRequestRestore() {
    if (!payment || paymentState < PAYMENT_READY) return;
    // onRestoreFinished leaves the map filled, so without this the results of an earlier restore
    // would be sent again.
    restoredPurchases.clear();
    try {
        payment->restorePurchases([this](const std::string&) { onRestoreFinished(true); },
                                  [this](int, const std::string&) { onRestoreFinished(false); },
                                  [this](const qvs::Payment::Info& i) { onRestoredPurchase(i); });
    } catch (const qvs::Exception&) {
    }
}

// Only collects; scripts hear nothing until onRestoreFinished. The product id is the key, so an
// empty one is skipped, and a product reported twice keeps the later report.
void GameLua::onRestoredPurchase(const qvs::Payment::Info& info) {
    if (info.getProductId().empty() || info.getStatus() == qvs::payment::PURCHASE_PENDING) return;
    restoredPurchases[info.getProductId()] =
        RestoredPurchase{info.getReceiptId(), info.getTransactionId(), info.getStatus()};
}

// Sends what was collected as one table keyed by product id. A failed restore sends it too, so
// scripts can get notifications together with the final status "FAILURE".
void GameLua::onRestoreFinished(bool success) {
    if (!isTable("Payment")) return;
    lua::LuaTable scripts = tableField("Payment");
    if (!scripts.isFunction("onRestoreResponse")) return;
    lua::LuaTable notifications(getState());
    for (const auto& [productId, restored] : restoredPurchases) {
        const gamelua::detail::PaymentStatusForm& form = gamelua::detail::paymentStatusForm(restored.status);
        lua::LuaTable item(getState());
        item.set("iapid", productId);
        item.set("receipt_id", restored.receiptId);
        item.set("transaction_id", restored.transactionId);
        if (*form.restoreStatus) item.set("status", form.restoreStatus);
        if (*form.restoreReason) item.set("reason", form.restoreReason);
        notifications.set(productId, item);
    }
    lua::LuaTable answer(getState());
    answer.set("notifications", notifications);
    answer.set("final_status", success ? "SUCCESS" : "FAILURE");
    if (!success) answer.set("reason", "UNKNOWN");
    scripts.call("onRestoreResponse", answer);
}

void GameLua::payment_walletFetch() {
    if (!payment) return;
    // Stays false if the fetch fails, so an earlier success does not pass for the result of this
    // request.
    walletFetched = false;
    payment->fetchWallet([this](const std::string& t) { onWalletFetched(t); },
                         [this](int c, const std::string& t) { onWalletFetchFailed(c, t); });
}

void GameLua::onWalletFetched(const std::string&) {
    const std::vector<qvs::Payment::Voucher> vouchers = payment->getVouchers();
    walletFetched = true;
    lua::LuaTable answer(getState());
    answer.set("status", "SUCCESS");
    answer.set("wallet", makeWalletList(vouchers));
    answerPaymentScripts("onWalletFetchResponse", answer);
}

void GameLua::onWalletFetchFailed(int, const std::string&) {
    lua::LuaTable answer(getState());
    answer.set("status", "FAILURE");
    answer.set("reason", "UNKNOWN");
    answerPaymentScripts("onWalletFetchResponse", answer);
}

void GameLua::payment_consumeVoucher(const std::string& voucherId) {
    if (!payment) return;
    for (const qvs::Payment::Voucher& v : payment->getVouchers()) {
        if (v.getId() != voucherId) continue;
        // Both callbacks are empty, so scripts get no answer from here. The return that follows
        // also ends the walk over the vouchers, which consuming one may change. An id that matches
        // no voucher has no effect.
        payment->consumeVoucher(v, [](const std::string&) {}, [](int, const std::string&) {});
        return;
    }
}

void GameLua::payment_redeemCode(const std::string& code) {
    if (!payment || paymentState < PAYMENT_READY) return;
    try {
        payment->redeemCode(
            code, [this](const std::string& c, const std::string& voucherId) { onCodeRedeemed(c, voucherId); },
            [this](int c, const std::string& t) { onCodeRedeemFailed(c, t); });
    } catch (const qvs::Exception&) {
    }
}

// Success and failure go to the same script function; "status" tells them apart, and only success
// carries a voucher_id.
void GameLua::onCodeRedeemed(const std::string& code, const std::string& voucherId) {
    lua::LuaTable answer(getState());
    answer.set("code", code);
    answer.set("status", "SUCCESS");
    answer.set("voucher_id", voucherId);
    answerPaymentScripts("onCodeRedeemResponse", answer);
}

void GameLua::onCodeRedeemFailed(int, const std::string& text) {
    lua::LuaTable answer(getState());
    answer.set("code", text);
    answer.set("status", "FAILURE");
    answerPaymentScripts("onCodeRedeemResponse", answer);
}

// A successful answer is not enough: with a nextAvailability above 0 no event is sent, and a
// failure is silent as well. The rule id is captured by value, since the answer may come after
// this call has returned.
void GameLua::paymentVerifyReward(const std::string& ruleId) {
    if (!payment || paymentState < PAYMENT_READY) return;
    payment->verifyReward(
        ruleId,
        [this, ruleId](const std::string&, double nextAvailability) {
            if (nextAvailability > 0) return;
            // The list holds a rule once however often it is verified, while the event goes out
            // each time.
            if (std::find(verifiedRewards.begin(), verifiedRewards.end(), ruleId) == verifiedRewards.end())
                verifiedRewards.push_back(ruleId);
            lua::LuaTable params(getState());
            params.set("rewardRuleId", ruleId);
            sendEvent("EID_REWARD_VERIFIED", params);
        },
        [](int, const std::string&) {});
}

void GameLua::paymentReportReward(const std::string& ruleId) {
    // Copied into both callbacks below, so it must not capture locals by reference; it holds only
    // this.
    auto send = [this](const char* event, const std::string& id) {
        lua::LuaTable params(getState());
        params.set("rewardRuleId", id);
        sendEvent(event, params);
    };
    // A report that cannot be sent yet raises the same event as one the service rejects, so
    // scripts need a single failure handler. This test, too, goes by the order of the enumerators.
    if (!payment || paymentState <= PAYMENT_INIT_RETRY_PENDING) {
        send("EID_REWARD_REPORT_FAILED", ruleId);
        return;
    }
    payment->reportReward(
        ruleId, [send, ruleId](const std::string&) { send("EID_REWARD_REPORT_SUCCEEDED", ruleId); },
        [send, ruleId](int, const std::string&) { send("EID_REWARD_REPORT_FAILED", ruleId); });
}

// Looks only for the table, so a "Payment" table is expected to hold the functions named by the
// callers. onPurchaseResponse and onRestoreFinished do not pass through here: they look for their
// function first and stay silent without it.
void GameLua::answerPaymentScripts(const char* function, const lua::LuaTable& answer) {
    // A game that sells nothing may have no "Payment" table: its answers are dropped.
    if (!isTable("Payment")) {
        lang::log::log("Payment", "source/GameLua", "answerPaymentScripts", __LINE__, lang::log::WARNING,
                       "No Payment table for %s", function);
        return;
    }
    tableField("Payment").call(function, answer);
}
