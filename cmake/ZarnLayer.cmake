# zarn_sanitizer_optimise(<target>)
# In the sanitizer build, the libraries the tests run through are optimised
# at -O1 (frame pointers kept, no sibling calls, so reports keep whole
# stacks); the tests' own sources stay unoptimised, which compiles twice as
# fast, since the time of a test run is spent in the libraries.
function(zarn_sanitizer_optimise target)
  if(ZARN_SANITIZE)
    target_compile_options(${target} PRIVATE -O1 -fno-optimize-sibling-calls)
  endif()
endfunction()

# zarn_fuzz_coverage(<target>)
# With ZARN_BUILD_FUZZ, libFuzzer's coverage in the target's own sources. Every
# library has it, so the fuzz targets are guided through whatever they link;
# the tests' sources compile without it, and a test program links the
# libraries as it would without the fuzz targets (the sanitizer runtime
# holds the coverage hooks' empty defaults).
function(zarn_fuzz_coverage target)
  if(ZARN_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# zarn_layer(<target> [DEPS <libs>...])
# Builds every .cpp below the calling folder into one static library whose
# headers are included from the repository root ("mesh/Face.h"). A folder
# without sources yet gives an interface library, so later layers can name it.
function(zarn_layer target)
  cmake_parse_arguments(LAYER "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${LAYER_DEPS})
    zarn_sanitizer_optimise(${target})
    zarn_fuzz_coverage(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${LAYER_DEPS})
  endif()
endfunction()
