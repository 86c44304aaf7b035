// Fuzz target for the payment bridge's client data: arbitrary text as a
// product's or voucher's client data. The read either fails without touching the
// table or writes one whole-number "quantity".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <GameLua/GameLua.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lang::Ptr<lua::LuaState> state = new lua::LuaState();
    const std::string text(reinterpret_cast<const char*>(data), size);
    lua::LuaTable table(state.ptr());
    const bool read = GameLua::readClientData(text, table);
    if (read) {
        if (!table.isNumber("quantity")) std::abort();
        const float q = table.get<float>("quantity");
        if (std::isnan(q) || q != std::trunc(q)) std::abort();
    } else if (table.size() != 0 || !table.isNil("quantity")) {
        std::abort();
    }
    return 0;
}
