# plumora_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#   A static library of our own code with the project's warnings.
# plumora_test(<target> LABEL <subsystem> SOURCES ... [DEPS ...] [GL])
#   A GoogleTest program registered with ctest; GL marks programs that use Mesa/SDL
#   (leak detection off: the drivers leak at exit).
function(plumora_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS} plumora_warnings)
endfunction()

# The environment for headless graphics and sound is set by the tests' own main()
# (cmake/testing/test_main.cpp), so a test program run by hand behaves as under ctest.
set(PLUMORA_TEST_ENV
  "EGL_PLATFORM=surfaceless"
  "MESA_GLES_VERSION_OVERRIDE=2.0"
  "SDL_VIDEODRIVER=offscreen"
  "ALSOFT_DRIVERS=null"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "PLUMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
# Programs run by script tests (the main program) have no test main to say it:
# under the race detector, the software GL driver renders without its threads.
if(PLUMORA_TSAN)
  list(APPEND PLUMORA_TEST_ENV "LP_NUM_THREADS=0")
endif()

function(plumora_test name)
  if(NOT PLUMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GL" "LABEL" "SOURCES;DEPS" ${ARGN})
  set(sources ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/testing/test_main.cpp)
  if(T_GL)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/cmake/testing/no_leak_check.cpp)
  endif()
  add_executable(${name} ${sources})
  target_compile_definitions(${name} PRIVATE PLUMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest plumora_warnings)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 120)
endfunction()

# plumora_glob_module(<target> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...] [LABEL l] [GL])
#   The module in the current folder: every *.cpp at its root and in detail/ and
#   backend-free subfolders listed in SUBDIRS; its tests are every test/*.cpp,
#   built into <target>_test.
function(plumora_glob_module name)
  cmake_parse_arguments(M "GL" "LABEL" "DEPS;PRIVATE_DEPS;TEST_DEPS;SUBDIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/detail/*.cpp)
  foreach(s ${M_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${s}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(sources)
    plumora_module(${name} SOURCES ${sources} DEPS ${M_DEPS} PRIVATE_DEPS ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test/*.cpp)
  if(tests)
    set(gl)
    if(M_GL)
      set(gl GL)
    endif()
    plumora_test(${name}_test LABEL ${M_LABEL} SOURCES ${tests} DEPS ${name} ${M_TEST_DEPS} ${gl})
  endif()
endfunction()

# plumora_link_by_includes(<target> <source>)
#   Links <target> with the modules <source> includes (#include <ns/...> where ns
#   is a target of this build; <gr/gles2/...> is the gr_gles2 back end), so a
#   benchmark or fuzz target never depends on unrelated modules.
function(plumora_link_by_includes target src)
  file(STRINGS ${src} includes REGEX "^#include <[A-Za-z0-9_]+/")
  set(libs)
  foreach(line ${includes})
    if(line MATCHES "^#include <gr/gles2/")
      set(ns gr_gles2)
    else()
      string(REGEX REPLACE "^#include <([A-Za-z0-9_]+)/.*" "\\1" ns "${line}")
    endif()
    if(TARGET ${ns})
      list(APPEND libs ${ns})
    endif()
  endforeach()
  if(libs)
    list(REMOVE_DUPLICATES libs)
    target_link_libraries(${target} PRIVATE ${libs})
  endif()
endfunction()
