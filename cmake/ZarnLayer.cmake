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
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${LAYER_DEPS})
  endif()
endfunction()
