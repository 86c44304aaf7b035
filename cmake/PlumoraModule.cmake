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

set(PLUMORA_TEST_ENV
  "EGL_PLATFORM=surfaceless"
  "MESA_GLES_VERSION_OVERRIDE=2.0"
  "SDL_VIDEODRIVER=offscreen"
  "ALSOFT_DRIVERS=null"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "PLUMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

function(plumora_test name)
  if(NOT PLUMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GL" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main plumora_warnings)
  set(env ${PLUMORA_TEST_ENV})
  if(T_GL)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()
