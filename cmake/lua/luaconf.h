/* Plumora's Lua configuration: the upstream defaults, then single-precision
   numbers printed with "%.9g", truncating number-to-integer conversions, and
   native exceptions (the core is compiled as C++; cmake/patches/lua/ adds
   status 7 and the exception slot declared here). */
#ifndef PLUMORA_LUACONF_H
#define PLUMORA_LUACONF_H

/* Debug builds check the C API's stack discipline (index ranges, pushes
   beyond the guaranteed stack space) with assert. */
#if !defined(NDEBUG) && !defined(LUA_USE_APICHECK)
#define LUA_USE_APICHECK
#endif

#include "luaconf_upstream.h"

#include <climits>
#include <exception>
#include <limits>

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
/* Truncation toward zero (not the round-to-nearest of the upstream default).
   NaN and values outside the target's range give its minimum, the result the
   x86-64 conversion instructions give, without the undefined cast: table keys
   such as 1/0 or 3e9 and every numeric constant of a chunk pass through here. */
#define lua_number2int(i, d) ((i) = plumora_number2int(d))
#define lua_number2integer(i, d) ((i) = plumora_number2integer(d))

/* In range means [-2^(n-1), 2^(n-1)) for an n-bit type: powers of two, exact
   as floats. Comparisons with NaN are false. */
template <class I>
inline I plumora_truncate_checked(LUA_NUMBER d) {
    const LUA_NUMBER limit = (LUA_NUMBER)2 * (LUA_NUMBER)((I)1 << (sizeof(I) * CHAR_BIT - 2));
    return d >= -limit && d < limit ? (I)d : std::numeric_limits<I>::min();
}
inline int plumora_number2int_checked(LUA_NUMBER d) { return plumora_truncate_checked<int>(d); }
inline LUA_INTEGER plumora_number2integer_checked(LUA_NUMBER d) { return plumora_truncate_checked<LUA_INTEGER>(d); }

/* On x86-64 the truncating conversion instructions give exactly that result,
   so they are used directly (every number key of a table access passes here). */
#if defined(__x86_64__) && defined(__SSE__)
#include <xmmintrin.h>
inline int plumora_number2int(LUA_NUMBER d) { return _mm_cvttss_si32(_mm_set_ss(d)); }
inline LUA_INTEGER plumora_number2integer(LUA_NUMBER d) { return (LUA_INTEGER)_mm_cvttss_si64(_mm_set_ss(d)); }
#else
inline int plumora_number2int(LUA_NUMBER d) { return plumora_number2int_checked(d); }
inline LUA_INTEGER plumora_number2integer(LUA_NUMBER d) { return plumora_number2integer_checked(d); }
#endif

/* Errors travel as a pointer to the current error record. A protected runner
   (luaD_rawrunprotected, and through it luaD_pcall and lua_resume) catches
   exactly that type; native exceptions are turned into status-7 errors where
   C functions are called (ldo.c), so anything else reaching a runner is a
   bug and ends the process. */
#undef LUAI_THROW
#undef LUAI_TRY
#define LUAI_THROW(L, c) throw(c)
#define LUAI_TRY(L, c, a)                                  \
    try {                                                  \
        a                                                  \
    } catch (struct lua_longjmp*) {                        \
        if ((c)->status == 0) (c)->status = -1;            \
    } catch (...) {                                        \
        std::terminate();                                  \
    }

/* One std::exception_ptr immediately in front of every lua_State (main state
   and threads): the native exception that last crossed a C function of that
   thread. The core constructs it empty when the state is allocated and
   destroys it before the memory is freed. */
#undef LUAI_EXTRASPACE
#define LUAI_EXTRASPACE sizeof(std::exception_ptr)

struct lua_State;
inline std::exception_ptr& luai_exceptionslot(struct lua_State* L) {
    return *reinterpret_cast<std::exception_ptr*>(reinterpret_cast<unsigned char*>(L) -
                                                  LUAI_EXTRASPACE);
}

#endif
