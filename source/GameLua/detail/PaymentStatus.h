// The Lua form of a purchase status: the purchase answer's "status" and
// "reason", whether the status is final, and the restore answer's pair.
// Empty strings stand for fields that are not written.
#pragma once

namespace gamelua {
namespace detail {

struct PaymentStatusForm {
    const char* status;
    const char* reason;
    bool final;
    const char* restoreStatus;
    const char* restoreReason;
};

// Statuses 0-5 of qvs::payment::TransactionStatus; any other value (expired,
// refunded, unknown) has no status, no reason and is not final.
inline const PaymentStatusForm& paymentStatusForm(int status) {
    static const PaymentStatusForm forms[] = {
        {"SUCCESS", "", true, "SUCCESS", ""},
        {"FAILURE", "UNKNOWN", true, "FAILURE", "UNKNOWN"},
        {"FAILURE", "USER_CANCEL", true, "FAILURE", "USER_CANCEL"},
        {"FAILURE", "PENDING", false, "", ""},
        {"SUCCESS", "ITEM_RESTORED", true, "SUCCESS", ""},
        {"FAILURE", "WAITING", false, "FAILURE", "WAITING"},
    };
    static const PaymentStatusForm other = {"", "", false, "", ""};
    return status >= 0 && status < 6 ? forms[status] : other;
}

}  // namespace detail
}  // namespace gamelua
