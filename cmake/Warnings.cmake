# Warning set for our own code (third-party targets do not link it).
add_library(plumora_warnings INTERFACE)
target_compile_options(plumora_warnings INTERFACE -Wall -Wextra)
