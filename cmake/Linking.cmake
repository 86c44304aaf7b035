# How programs are linked: relative relocations packed (DT_RELR, glibc 2.36), so the
# loader reads a few kilobytes instead of a table of every pointer to fix at start.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" PLUMORA_HAVE_PACKED_RELOCS)
if(PLUMORA_HAVE_PACKED_RELOCS)
  add_link_options("-Wl,-z,pack-relative-relocs")
endif()
