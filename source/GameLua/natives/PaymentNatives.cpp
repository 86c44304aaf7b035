// The natives of the payment bridge.
#include <GameLua/natives/NativeBindings.h>

#include <GameLua/GameLua.h>

namespace gamelua {

// The keys are what scripts call, so a method can be renamed freely as long as its key stays the
// same and is still listed in NATIVE_NAMES.
void addPaymentNatives(NativeBindings& rows) {
    rows["payment_providerInitialize"] = typed(&GameLua::payment_providerInitialize);
    rows["payment_catalogFetch"] = typed(&GameLua::payment_catalogFetch);
    rows["payment_walletFetch"] = typed(&GameLua::payment_walletFetch);
    rows["payment_consumeVoucher"] = typed(&GameLua::payment_consumeVoucher);
    // The method name has no payment_ prefix here, nor in the restore row below, so a search for
    // the Lua name finds this row and not the method's definition.
    rows["payment_paymentRequestPurchase"] = typed(&GameLua::paymentRequestPurchase);
    rows["payment_paymentRequestRestore"] = typed(&GameLua::paymentRequestRestore);
    rows["payment_redeemCode"] = typed(&GameLua::payment_redeemCode);
    rows["payment_isPaymentEnabled"] = typed(&GameLua::payment_isPaymentEnabled);
    rows["payment_providerInitialized"] = typed(&GameLua::payment_providerInitialized);
    rows["payment_isProviderInitialisationInProgress"] = typed(&GameLua::payment_isProviderInitialisationInProgress);
    rows["payment_walletFetched"] = typed(&GameLua::payment_walletFetched);
    rows["payment_isPaymentPurchaseLimitReached"] = typed(&GameLua::payment_isPaymentPurchaseLimitReached);
    rows["payment_isRestoreAutomatic"] = typed(&GameLua::payment_isRestoreAutomatic);
    rows["payment_isPurchasePending"] = typed(&GameLua::payment_isPurchasePending);
    rows["payment_getCatalog"] = typed(&GameLua::payment_getCatalog);
    // The two reward calls also differ from their keys: they lead to paymentVerifyReward and
    // paymentReportReward, while payment_getVerifiedRewards keeps its name.
    rows["payment_verifyReward"] = typed(&GameLua::paymentVerifyReward);
    rows["payment_reportReward"] = typed(&GameLua::paymentReportReward);
    rows["payment_getVerifiedRewards"] = typed(&GameLua::payment_getVerifiedRewards);
}

}  // namespace gamelua
