# Compiler flags, sanitizers, ccache and mold.

# The games' arithmetic is reproduced exactly: no contraction into fused multiply-add,
# no fast-math, no host-specific instruction sets.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(VELLMARK_WERROR)
  add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
else()
  add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
endif()

if(VELLMARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELLMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELLMARK_FUZZ needs clang (configure with the fuzz preset)")
  endif()
  # Undefined behaviour stops the run as a finding, as it fails a test in the check build.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_program(VELLMARK_CCACHE ccache)
if(VELLMARK_CCACHE)
  # A clone in another folder hits the same cache.
  set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${VELLMARK_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

find_program(VELLMARK_MOLD mold)
if(VELLMARK_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
