# Use ccache for every compiler call when it is installed.
find_program(PLUMORA_CCACHE ccache)
if(PLUMORA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${PLUMORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PLUMORA_CCACHE})
endif()
