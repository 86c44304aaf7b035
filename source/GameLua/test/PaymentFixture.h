// The payment bridge's tests: the recording game logic with a table "Payment"
// whose six functions record their argument as sorted text into "answers", a
// manual clock (PaymentTest), and the login that makes the scripted payment service.
#pragma once

#include "GameLuaFixture.h"

#include <lang/Clock.h>

namespace gameluatest {

const char PAYMENT_LOGIC[] =
    "function show(v)\n"
    "  if G.type(v) ~= 'table' then return G.tostring(v) end\n"
    "  local keys = {}\n"
    "  for k in G.pairs(v) do keys[#keys + 1] = k end\n"
    "  G.table.sort(keys, function(a, b) return G.tostring(a) < G.tostring(b) end)\n"
    "  local parts = {}\n"
    "  for _, k in G.ipairs(keys) do parts[#parts + 1] = G.tostring(k) .. '=' .. show(v[k]) end\n"
    "  return '{' .. G.table.concat(parts, ',') .. '}'\n"
    "end\n"
    "answers = {}\n"
    "Payment = {}\n"
    "for _, name in G.ipairs({'onPaymentProviderInitializationResponse', 'onCatalogFetchResponse',\n"
    "    'onPurchaseResponse', 'onRestoreResponse', 'onWalletFetchResponse', 'onCodeRedeemResponse'}) do\n"
    "  Payment[name] = function(t) answers[#answers + 1] = name .. show(t) end\n"
    "end\n";

struct PaymentLuaTest : GameLuaTest {
    void SetUp() override {
        GameLuaTest::SetUp();
        makeGame();
        packScript("scripts/gamelogic.lua", std::string(RECORDING_LOGIC) + PAYMENT_LOGIC);
        game->loadGameLogic("scripts/gamelogic.lua");
        ASSERT_TRUE(game->gameLogicLoaded);
        takeCalls();
    }
    // The accepted login: the scripted service is made and initialisation starts.
    services::ScriptedPayment& login() {
        services.script.loggedIn = true;
        game->wexelAccount->initializeIdentity();
        game->onLoginAccepted();
        EXPECT_NE(services.record.payment, nullptr);
        return *services.record.payment;
    }
    // Logged in, initialised with catalog.
    services::ScriptedPayment& ready(const std::vector<qvs::Payment::Product>& catalog = {}) {
        services::ScriptedPayment& pay = login();
        pay.catalog = catalog;
        pay.inits.back().onText("ok");
        takeAnswers();
        return pay;
    }
    std::vector<std::string> takeAnswers() {
        std::vector<std::string> out;
        lua::LuaTable list = game->get<lua::LuaTable>("answers");
        for (int i = 1, n = list.size(); i <= n; ++i) out.push_back(list.get<std::string>(i));
        run("answers = {}");
        return out;
    }
    std::string eval(const std::string& expression) {
        run("result = show(" + expression + ")");
        return text("result");
    }
    static qvs::Payment::Info info(int status, const char* product, const char* transaction,
                                   const char* receipt = "r") {
        return qvs::Payment::Info(static_cast<qvs::payment::TransactionStatus>(status), product, receipt,
                                  transaction);
    }

};

// The same over a manual clock.
struct PaymentTest : PaymentLuaTest {
    lang::clock::ManualClock clock{1000000000};  // 1000 s after boot
};

}  // namespace gameluatest
