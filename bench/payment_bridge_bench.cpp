// The payment bridge's catalog for the scripts beside plain code doing the same
// work, in one run: payment_getCatalog of 200 products, each with client data
// and a price, beside util::JSON parses of the same texts and the same fields
// written into new tables through the raw Lua API.
#include "BenchReport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GameLua/GameLua.h>
#include <GameLua/test/BareGameApp.h>
#include <game/Resources.h>
#include <game/test/RecordingContext.h>
#include <io/AppFolders.h>
#include <lua/LuaState.h>
#include <util/JSON.h>

namespace {

// Times the building of one Lua table of products keyed by product id, once by the game object and
// once by hand. Both benchmarks take their input from catalog(), so ids, prices and JSON texts are
// equal. The first puts the products and a ready state straight into a GameLua and then calls its
// catalog method; the second works on a bare Lua state and has to balance the stack itself.
constexpr int PRODUCTS = 200;

std::vector<qvs::Payment::Product> catalog() {
    std::vector<qvs::Payment::Product> products;
    for (int i = 0; i < PRODUCTS; ++i) {
        const std::string id = "org.plumora.gems." + std::to_string(i);
        // Amounts run from 10 for the first product to 2000 for the last. The peer reads only
        // amount, but the parser still has to work through bonus and tags.
        const std::string data = "{\"amount\": " + std::to_string(10 * (i + 1)) +
                                 ", \"bonus\": {\"percent\": 15, \"label\": \"best value\"}, \"tags\": [\"gems\"]}";
        products.emplace_back(id, std::to_string(i) + ",99 EUR", data);
    }
    return products;
}

void Catalog_ours(benchmark::State& bs) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/payment-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    io::setAppDataPath(folder + "/");
    gametest::NullOS os;
    gametest::BareGameApp app(&os);
    gametest::RecordingContext context;
    game::Resources resources(&context);
    lang::Ptr<lua::LuaState> state(new lua::LuaState());
    {
        // The inner scope releases this reference to the game before the state is let go and while
        // the context and resources still exist.
        lang::Ptr<GameLua> game(new GameLua(&app, GameLuaSetup(), &resources, state.ptr(), &context));
        game->products = catalog();
        game->paymentState = GameLua::PAYMENT_READY;
        for (auto _ : bs) {
            lua::LuaTable table = game->payment_getCatalog();
            benchmark::DoNotOptimize(table);
        }
    }
    state = nullptr;
    // A directory can only be removed when empty, so these files go first. A failed removal is
    // ignored.
    for (const char* f : {"/bi_data.lua", "/settings.lua"}) std::remove((folder + f).c_str());
    std::remove(folder.c_str());
}

void Catalog_peer(benchmark::State& bs) {
    const std::vector<qvs::Payment::Product> products = catalog();
    lua::LuaState state;
    lua_State* L = state.getLuaState();
    for (auto _ : bs) {
        lua_newtable(L);
        for (const qvs::Payment::Product& p : products) {
            lua_pushlstring(L, p.getProductId().data(), p.getProductId().size());
            // The raw lookup replaces the key with the stored value or nil. If an id came twice,
            // the first product would be kept; the ids here are all different.
            lua_rawget(L, -2);
            const bool present = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (present) continue;
            lua_pushlstring(L, p.getProductId().data(), p.getProductId().size());
            lua_newtable(L);
            lua_pushstring(L, "price");
            lua_pushlstring(L, p.getLocalizedPrice().data(), p.getLocalizedPrice().size());
            lua_rawset(L, -3);
            const util::JSON data = util::JSON::parse(p.getClientData());
            if (data.has("amount") && data["amount"].type() == util::JSON::Type::Number) {
                lua_pushstring(L, "client_data");
                lua_newtable(L);
                lua_pushstring(L, "quantity");
                lua_pushnumber(L, static_cast<lua_Number>(data["amount"].asNumber().intValue));
                // Each rawset pops a key and its value, leaving the table that held them on top.
                // The first stores quantity, the second hangs client_data in the product's table,
                // and the one after the if stores the product under its id.
                lua_rawset(L, -3);
                lua_rawset(L, -3);
            }
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
}

}  // namespace

BENCHMARK(Catalog_ours)->Name("PaymentCatalog200/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Catalog_peer)->Name("PaymentCatalog200/peer")->Unit(benchmark::kMicrosecond);

PLUMORA_BENCH_MAIN()
