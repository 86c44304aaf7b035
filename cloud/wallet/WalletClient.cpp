/*
 * Builds the wallet's HTTP requests and gives them to the payment service to carry out. The
 * request methods choose a path, and a JSON body where one is needed, then go through send(),
 * which folds success and error into the single OnAnswer callback. The service is held by
 * reference and must outlive the client, while the identity is held weakly and is not kept alive
 * by it.
 */
#include <wallet/WalletClient.h>

#include <core/JsonBody.h>
#include <core/ServiceRequest.h>
#include <core/Utils.h>
#include <payment/CommerceEndpoints.h>

namespace qvs {
namespace wallet {

namespace ep = payment::endpoints;

WalletClient::WalletClient(core::AsyncServiceBase& service, const std::weak_ptr<IdentitySessionBase>& identity)
    : service_(service), identity_(identity) {}

// The callback is captured by value because the answer can come after this call has returned. The
// lambdas do not capture the client itself, so they do not depend on it still existing.
void WalletClient::send(bool post, const std::string& path, const util::JSON* body, const OnAnswer& onAnswer) {
    ServiceRequest request("wallet", "1", path, true);
    if (body) request.setBody(JsonBody(*body));
    auto onSuccess = [onAnswer](const net::HttpResponse&& r) { onAnswer(r.statusCode, r.body); };
    // An error code of 401 or 500 is passed on as the status. Any other becomes 0, so an error
    // with code 503 arrives as status 0 with its message as the body.
    auto onError = [onAnswer](const net::HttpError&& e) {
        // The cloud core's 401 (identity gone, re-login failed) keeps its status.
        onAnswer(e.code == 401 || e.code == 500 ? e.code : 0, e.message);
    };
    if (post)
        service_.httpPost(identity_, request, onSuccess, onError, false);
    else
        service_.httpGet(identity_, request, onSuccess, onError, false);
}

void WalletClient::postPurchase(const util::JSON& body, const OnAnswer& onAnswer) {
    send(true, ep::PURCHASE.requestPath(), &body, onAnswer);
}

void WalletClient::fetchVouchers(const OnAnswer& onAnswer) { send(false, ep::VOUCHERS.requestPath(), nullptr, onAnswer); }

void WalletClient::consumeVoucher(const std::string& voucherId, const OnAnswer& onAnswer) {
    util::JSON body(util::JSON::Type::Object);
    body["voucherId"] = voucherId;
    send(true, ep::CONSUME_VOUCHER.requestPath(), &body, onAnswer);
}

void WalletClient::redeemCode(const std::string& code, const OnAnswer& onAnswer) {
    util::JSON body(util::JSON::Type::Object);
    body["code"] = code;
    send(true, ep::REDEEM_CODE.requestPath(), &body, onAnswer);
}

void WalletClient::verifyReward(const std::string& ruleId, const OnAnswer& onAnswer) {
    // The id becomes part of the path, so it is encoded first; a slash or question mark in it
    // could otherwise change the address.
    send(false, ep::VERIFY_REWARD.requestPath(Utils::urlEncode(ruleId)), nullptr, onAnswer);
}

void WalletClient::reportReward(const std::string& ruleId, const OnAnswer& onAnswer) {
    // A default-constructed value, passed by address so that send() sees a body and sets it. With
    // nullptr the POST would go out with no body set.
    const util::JSON null;
    send(true, ep::REPORT_REWARD.requestPath(Utils::urlEncode(ruleId)), &null, onAnswer);
}

}  // namespace wallet
}  // namespace qvs
