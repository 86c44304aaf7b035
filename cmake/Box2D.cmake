# Box2D 2.4.1 from Debian's source package (.deps/box2d), patched by scripts/setup.sh
# with cmake/patches/box2d/*.patch (linear slop 0.05, run-time translation limit).
# The patched headers come before any system copy of <box2d/...>. Asserts follow the
# build type: on in Debug (the tests), so no Lua or data input may reach one.
set(PLUMORA_BOX2D_SRC "${PLUMORA_DEPS_DIR}/box2d")
if(NOT EXISTS "${PLUMORA_BOX2D_SRC}/include/box2d/box2d.h")
  message(FATAL_ERROR "Box2D sources missing in ${PLUMORA_BOX2D_SRC}: run scripts/setup.sh")
endif()
file(GLOB_RECURSE box2d_sources CONFIGURE_DEPENDS
  "${PLUMORA_BOX2D_SRC}/src/collision/*.cpp" "${PLUMORA_BOX2D_SRC}/src/common/*.cpp"
  "${PLUMORA_BOX2D_SRC}/src/dynamics/*.cpp" "${PLUMORA_BOX2D_SRC}/src/rope/*.cpp")
add_library(box2d STATIC ${box2d_sources})
target_include_directories(box2d SYSTEM BEFORE PUBLIC "${PLUMORA_BOX2D_SRC}/include")
target_include_directories(box2d PRIVATE "${PLUMORA_BOX2D_SRC}/src")
target_compile_options(box2d PRIVATE -w)
# b2Joint::Destroy reads the joint's type after running its (virtual, empty)
# destructor, which the vptr check reports on every joint destroyed.
set_source_files_properties("${PLUMORA_BOX2D_SRC}/src/dynamics/b2_joint.cpp" PROPERTIES COMPILE_OPTIONS
                            -fno-sanitize=vptr)
