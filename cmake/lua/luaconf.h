/* Plumora's Lua configuration: the upstream defaults, then single-precision
   numbers printed with "%.9g" and truncating number-to-integer conversions. */
#ifndef PLUMORA_LUACONF_H
#define PLUMORA_LUACONF_H

#include "luaconf_upstream.h"

#undef LUA_NUMBER_DOUBLE
#undef LUA_NUMBER
#undef LUAI_UACNUMBER
#undef LUA_NUMBER_SCAN
#undef LUA_NUMBER_FMT
#undef LUAI_MAXNUMBER2STR
#undef lua_number2str
#undef lua_str2number
#undef lua_number2int
#undef lua_number2integer

#define LUA_NUMBER float
#define LUAI_UACNUMBER double
#define LUA_NUMBER_SCAN "%f"
#define LUA_NUMBER_FMT "%.9g"
#define LUAI_MAXNUMBER2STR 32
#define lua_number2str(s, n) sprintf((s), LUA_NUMBER_FMT, (double)(n))
#define lua_str2number(s, p) ((lua_Number)strtod((s), (p)))
/* Truncation toward zero (not the round-to-nearest of the upstream default). */
#define lua_number2int(i, d) ((i) = (int)(d))
#define lua_number2integer(i, d) ((i) = (lua_Integer)(d))

#endif
