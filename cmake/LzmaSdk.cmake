# The LZMA SDK 9.22 C sources from Debian's source package (.deps/lzma): the 7z
# reader, LzmaDec/Lzma2Dec, the branch filters, CRC tables and SHA-256.
set(PLUMORA_LZMA_SRC "${PLUMORA_DEPS_DIR}/lzma/C")
if(NOT EXISTS "${PLUMORA_LZMA_SRC}/7z.h")
  message(FATAL_ERROR "LZMA SDK sources missing in ${PLUMORA_LZMA_SRC}: run scripts/setup.sh")
endif()
set(lzma_files 7zAlloc 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zIn 7zStream Bcj2 Bra Bra86 BraIA64
               CpuArch Delta Lzma2Dec LzmaDec Sha256)
set(lzma_sources)
foreach(f ${lzma_files})
  list(APPEND lzma_sources "${PLUMORA_LZMA_SRC}/${f}.c")
endforeach()
add_library(lzmasdk STATIC ${lzma_sources})
target_include_directories(lzmasdk SYSTEM PUBLIC "${PLUMORA_LZMA_SRC}")
target_compile_definitions(lzmasdk PUBLIC _7ZIP_ST)
target_compile_options(lzmasdk PRIVATE -w)
# The SDK reads 8-byte fields from unaligned header bytes (fine on x86 and ARMv8).
if(PLUMORA_SANITIZE)
  target_compile_options(lzmasdk PRIVATE -fno-sanitize=alignment)
endif()
