// The payment bridge's Lua tables (catalog, client data, wallet) and its small
// natives that only read the bridge's state.
#include <GameLua/GameLua.h>

#include <exception>

#include <lua/LuaStackGuard.h>
#include <lua/LuaState.h>
#include <util/JSON.h>

namespace {

// The whole-number "amount" of a client data text; false when the text is not a
// JSON object with a Number member "amount".
bool clientDataQuantity(const std::string& json, float& quantity) {
    // Parsing text that is not JSON throws, and the catch below turns that into the same false as
    // a missing or non-numeric amount. quantity is written only on success, so callers keep their
    // own start value otherwise.
    try {
        const util::JSON data = util::JSON::parse(json);
        if (data.type() != util::JSON::Type::Object || !data.has("amount")) return false;
        const util::JSON& amount = data["amount"];
        if (amount.type() != util::JSON::Type::Number) return false;
        quantity = static_cast<float>(amount.asNumber().intValue);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Expects the target table on top of the stack. The two pushes move it to -3, and lua_rawset pops
// both again, so the table is back on top. Explicit lengths keep any NUL bytes inside the strings.
void rawSet(lua_State* L, const std::string& key, const std::string& value) {
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, -3);
}

}  // namespace

// Leaves table untouched on false, which lets makeWalletList drop client_data altogether instead
// of storing an empty table.
bool GameLua::readClientData(const std::string& json, lua::LuaTable& table) {
    float quantity = 0;
    if (!clientDataQuantity(json, quantity)) return false;
    table.set("quantity", quantity);
    return true;
}

lua::LuaTable GameLua::makeCatalogTable() {
    // Written through the raw API: the catalog is rebuilt for every answer and
    // every payment_getCatalog.
    lua::LuaState* state = getState();
    lua_State* L = state->getLuaState();
    lua::LuaStackGuard guard(state);
    // The deepest point is the quantity push, with seven slots in use: catalog, id, product table,
    // "client_data", its table, "quantity" and the number. Raise this when nesting deeper.
    lua_checkstack(L, 8);
    lua_newtable(L);
    for (const qvs::Payment::Product& p : products) {
        const std::string& id = p.getProductId();
        lua_pushlstring(L, id.data(), id.size());
        // Replaces the pushed id with the stored value or nil; popping that leaves the catalog on
        // top for both outcomes.
        lua_rawget(L, -2);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) continue;  // the first product with an id wins
        // The lookup consumed the first copy of the id. This one waits below the product table
        // until the last lua_rawset of the loop body stores the pair.
        lua_pushlstring(L, id.data(), id.size());
        lua_newtable(L);
        rawSet(L, "price", p.getLocalizedPrice());
        float quantity = 0;
        if (clientDataQuantity(p.getClientData(), quantity)) {
            lua_pushstring(L, "client_data");
            lua_newtable(L);
            lua_pushstring(L, "quantity");
            lua_pushnumber(L, quantity);
            // Stores quantity in the inner table; the next call stores that table in the product
            // under "client_data".
            lua_rawset(L, -3);
            lua_rawset(L, -3);
        }
        // The key is set only for pending products, so scripts read nil rather than false for the
        // others.
        if (payment_isPurchasePending(id)) {
            lua_pushstring(L, "is_pending");
            lua_pushboolean(L, 1);
            lua_rawset(L, -3);
        }
        lua_rawset(L, -3);
    }
    return lua::LuaTable(state, -1);
}

const char* GameLua::voucherSourceTypeName(int sourceType) {
    static const char* const names[] = {"purchase", "reward", "donation", "codes", "other"};
    // The bound has to match the length of names: 4 gives "other", while 5 and -1 give "unknown".
    return sourceType >= 0 && sourceType < 5 ? names[sourceType] : "unknown";
}

lua::LuaTable GameLua::makeWalletList(const std::vector<qvs::Payment::Voucher>& vouchers) {
    lua::LuaTable list(getState());
    int index = 1;
    for (const qvs::Payment::Voucher& v : vouchers) {
        lua::LuaTable item(getState());
        item.set("iapid", v.getProductId());
        item.set("voucher_id", v.getId());
        item.set("is_consumable", v.isConsumable());
        item.set("source_type", voucherSourceTypeName(v.getSourceType()));
        // Only source type 0, "purchase", carries its source id as a receipt.
        if (v.getSourceType() == 0) item.set("receipt_id", v.getSourceId());
        lua::LuaTable clientData(getState());
        if (readClientData(v.getClientData(), clientData)) item.set("client_data", clientData);
        list.set(index++, item);
    }
    return list;
}

bool GameLua::payment_isPaymentEnabled() { return payment && payment->isEnabled(); }
bool GameLua::payment_providerInitialized() { return paymentState > PAYMENT_INIT_RETRY_PENDING; }
bool GameLua::payment_isProviderInitialisationInProgress() { return paymentState == PAYMENT_INITIALIZING; }
bool GameLua::payment_walletFetched() { return walletFetched; }
bool GameLua::payment_isPaymentPurchaseLimitReached() { return false; }

bool GameLua::payment_isRestoreAutomatic() {
    // Bit 1 of the flags turns automatic restore off: flags 0 or 1 give true, 2 or 3 give false.
    return payment && paymentState >= PAYMENT_READY && (payment->getFlags() & 2) == 0;
}

bool GameLua::payment_isPurchasePending(const std::string& productId) {
    for (const auto& entry : pendingPurchases)
        if (entry.second.productId == productId) return true;
    return false;
}

lua::LuaTable GameLua::payment_getCatalog() {
    // Uses the same threshold as payment_providerInitialized; before it, scripts get an empty
    // table, not nil.
    return paymentState > PAYMENT_INIT_RETRY_PENDING ? makeCatalogTable() : lua::LuaTable(getState());
}

lua::LuaTable GameLua::payment_getVerifiedRewards() {
    lua::LuaTable list(getState());
    int index = 1;
    for (const std::string& id : verifiedRewards) list.set(index++, id);
    return list;
}
