# Lua 5.1.5 from Debian's source package (.deps/lua), built as C++ so that errors
# travel as native exceptions, with single-precision numbers. Our configuration is
# cmake/lua/luaconf.h, which wraps the upstream luaconf.h: the sources are copied
# into the build tree so their quoted #include "luaconf.h" finds ours.
set(PLUMORA_LUA_SRC "${PLUMORA_DEPS_DIR}/lua/src")
if(NOT EXISTS "${PLUMORA_LUA_SRC}/lua.h")
  message(FATAL_ERROR "Lua sources missing in ${PLUMORA_LUA_SRC}: run scripts/setup.sh")
endif()

set(lua_core lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser
             lstate lstring ltable ltm lundump lvm lzio
             lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(lua_out "${CMAKE_BINARY_DIR}/lua-src")
file(GLOB lua_headers "${PLUMORA_LUA_SRC}/*.h")
set(lua_sources)
foreach(h ${lua_headers})
  get_filename_component(n ${h} NAME)
  if(n STREQUAL "luaconf.h")
    configure_file(${h} "${lua_out}/luaconf_upstream.h" COPYONLY)
  else()
    configure_file(${h} "${lua_out}/${n}" COPYONLY)
  endif()
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/cmake/lua/luaconf.h" "${lua_out}/luaconf.h" COPYONLY)
foreach(f ${lua_core})
  configure_file("${PLUMORA_LUA_SRC}/${f}.c" "${lua_out}/${f}.cpp" COPYONLY)
  list(APPEND lua_sources "${lua_out}/${f}.cpp")
endforeach()

add_library(lua51 STATIC ${lua_sources})
# SYSTEM: the core headers (also the private ones the binding reads) are not ours to warn about.
target_include_directories(lua51 SYSTEM PUBLIC "${lua_out}")
target_compile_definitions(lua51 PUBLIC LUA_USE_POSIX)
target_compile_options(lua51 PRIVATE -w)
target_link_libraries(lua51 PUBLIC m ${CMAKE_DL_LIBS})
if(PLUMORA_FUZZ)
  # The game's fuzz targets run the interpreter on programs they make; they do not
  # test its runtime (stack, calls, tables, strings, collector, VM loop). Those files
  # keep their edge counters, but tracing each of their comparisons (type tags,
  # pointers, slot indexes) gives the fuzzer no useful hint and took about half of a
  # game target's time. The lexer, parser, loaders and libraries, which the Lua-text
  # targets test, keep comparison tracing.
  foreach(f lapi ldo lfunc lgc lmem lstate lstring ltable ltm lvm)
    set_source_files_properties("${lua_out}/${f}.cpp" PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  endforeach()
  # The same interpreter without coverage, for the game targets that build their
  # programs from the input's choices and test the engine's natives, not Lua: the
  # interpreter's edges would be most of an input's edges and of the fuzzer's work
  # per input, and guide it nowhere. The sanitizers stay. Linked whole ahead of
  # lua51 (plumora_use_uncounted_lua), so no member of lua51 is pulled in.
  add_library(lua51_uncounted STATIC ${lua_sources})
  target_include_directories(lua51_uncounted SYSTEM PUBLIC "${lua_out}")
  target_compile_definitions(lua51_uncounted PUBLIC LUA_USE_POSIX)
  target_compile_options(lua51_uncounted PRIVATE -w -fno-sanitize=fuzzer-no-link)
  target_link_libraries(lua51_uncounted PUBLIC m ${CMAKE_DL_LIBS})
endif()

# plumora_use_uncounted_lua(<target>): <target> runs Lua without coverage counters
# (fuzz builds only; elsewhere there is one Lua library).
function(plumora_use_uncounted_lua target)
  if(TARGET lua51_uncounted)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,lua51_uncounted>")
  endif()
endfunction()
