# vellmark_package(<name> [LAYER <layer>] [DEPS <package>...] [LIBS <library>...] [TEST_DEPS <package>...])
#
# LAYER is one of foundation, host, formats, data, simulation, presentation, game, app: the
# floor the package stands on (src/README.md maps them).
#
# Declares the package in the current folder: a static library `vm_<name>` from every .cpp
# here that is not a test, and, when tests are built, a GoogleTest program `<name>_test`
# from every *_test.cpp here. Includes are rooted at src/.
function(vellmark_package name)
  cmake_parse_arguments(P "" "LAYER" "DEPS;LIBS;TEST_DEPS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  set(target vm_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_BINARY_DIR}/generated")
    set(scope INTERFACE)
  endif()
  foreach(dep IN LISTS P_DEPS)
    target_link_libraries(${target} ${scope} vm_${dep})
  endforeach()
  if(P_LIBS)
    target_link_libraries(${target} ${scope} ${P_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELLMARK_PACKAGES ${target})

  if(VELLMARK_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${target} GTest::gmock GTest::gtest_main)
    foreach(dep IN LISTS P_TEST_DEPS)
      target_link_libraries(${name}_test PRIVATE vm_${dep})
    endforeach()
    if(P_TEST_LIBS)
      target_link_libraries(${name}_test PRIVATE ${P_TEST_LIBS})
    endif()
    add_test(NAME ${name} COMMAND ${name}_test)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VELLMARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# vellmark_embed(<target> <symbol> <file>...)
#
# Compiles files of the source tree into <target> as byte arrays. For each file a
# `std::span<const std::uint8_t>` named <symbol>_<stem> (the stem with every character
# that is not a letter or digit made "_") is declared in generated/embed/<symbol>.h.
function(vellmark_embed target symbol)
  set(out_dir "${CMAKE_BINARY_DIR}/generated/embed")
  set(header "${out_dir}/${symbol}.h")
  set(source "${out_dir}/${symbol}.cpp")
  set(files)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${abs}")
  endforeach()
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND "${CMAKE_COMMAND}" -DOUT_HEADER=${header} -DOUT_SOURCE=${source} -DSYMBOL=${symbol}
            "-DFILES=${files}" -P "${CMAKE_SOURCE_DIR}/cmake/Embed.cmake"
    DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/Embed.cmake"
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated")
endfunction()
