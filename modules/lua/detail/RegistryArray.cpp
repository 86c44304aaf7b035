// pushRegistryArray: copies the values straight from the registry's table into
// the new table's array part (lobject.h, ltable.h), without a push and a raw set
// through the API per entry.
#include <lua/detail/RegistryArray.h>

#include "lgc.h"
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

namespace lua {
namespace detail {

void pushRegistryArray(lua_State* L, const int* refs, int n) {
    lua_createtable(L, n, 0);
    Table* t = hvalue(L->top - 1);
    // Copying into a table skips the collector's write barrier only while the
    // table is white: a white table cannot point black-to-white. A new table is
    // white, and nothing here allocates, so no collection step runs before the
    // copies are done.
    lua_assert(iswhite(obj2gco(t)));
    Table* registryTable = hvalue(registry(L));
    const unsigned inArray = static_cast<unsigned>(registryTable->sizearray);
    for (int i = 0; i < n; ++i) {
        const int ref = refs[i];
        const TValue* v = static_cast<unsigned>(ref - 1) < inArray ? &registryTable->array[ref - 1]
                                                                    : luaH_getnum(registryTable, ref);
        setobj2t(L, &t->array[i], v);
    }
}

}  // namespace detail
}  // namespace lua
