// The wallet's requests: receipts to credit, vouchers, codes and rewards. Sent
// through the payment service's worker; answers arrive there raw, for the
// caller to read and post on.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <core/AsyncServiceBase.h>
#include <util/JSON.h>

namespace qvs {
namespace wallet {

class WalletClient {
public:
    // status: the HTTP status, or 0 for a transport failure (body: its message).
    // Once, on the service's worker thread (or the main thread when the request
    // could not be composed: then status is 500).
    using OnAnswer = std::function<void(int status, const std::string& body)>;

    WalletClient(core::AsyncServiceBase& service, const std::weak_ptr<IdentitySessionBase>& identity);

    // body: {"productId", "token", "receipt", "storeTransactionId", "transactionId", "restore"}
    void postPurchase(const util::JSON& body, const OnAnswer& onAnswer);
    void fetchVouchers(const OnAnswer& onAnswer);
    void consumeVoucher(const std::string& voucherId, const OnAnswer& onAnswer);
    void redeemCode(const std::string& code, const OnAnswer& onAnswer);
    void verifyReward(const std::string& ruleId, const OnAnswer& onAnswer);
    void reportReward(const std::string& ruleId, const OnAnswer& onAnswer);

private:
    void send(bool post, const std::string& path, const util::JSON* body, const OnAnswer& onAnswer);

    core::AsyncServiceBase& service_;
    std::weak_ptr<IdentitySessionBase> identity_;
};

}  // namespace wallet
}  // namespace qvs
