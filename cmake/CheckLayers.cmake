# Fails when a source file includes a header of a layer above its own.
# Run as: cmake -DROOT=<repository> -P cmake/CheckLayers.cmake
#
# A folder's layer decides what it may include; tests/ and bench/ folders take
# the layer they mirror, and tests/support takes the mesh layer (its shapes
# and scene parts live in tests/support/shapes and tests/support/scene, the
# drawing installer in tests/support/draw, the widget harness in
# tests/support/qt).

set(core_may core)
set(mesh_may core mesh)
set(shapes_may core mesh shapes)
set(scene_may core mesh shapes scene)
set(platform_may core platform)
set(sculpt_may core mesh shapes scene platform sculpt)
set(io_may core mesh shapes scene platform io)
set(draw_may core mesh shapes scene platform sculpt draw)
set(InterfaceQt_may core mesh shapes scene platform sculpt io draw InterfaceQt)
set(layers core mesh shapes scene platform sculpt io draw InterfaceQt)

# folder (relative to ROOT) -> layer whose rule applies, most specific first
set(folders
  "tests/support/qt=InterfaceQt" "tests/support/scene=scene" "tests/support/shapes=shapes" "tests/support/draw=draw" "tests/support=mesh"
  "tests/core=core" "tests/mesh=mesh" "tests/shapes=shapes" "tests/scene=scene"
  "tests/platform=platform" "tests/sculpt=sculpt" "tests/io=io" "tests/draw=draw" "tests/qt=InterfaceQt"
  "bench/core=core" "bench/mesh=mesh" "bench/shapes=shapes" "bench/scene=scene"
  "bench/sculpt=sculpt" "bench/io=io" "bench/draw=draw" "bench/soak=shapes"
  "fuzz=InterfaceQt" "reader=platform"
  "core=core" "mesh=mesh" "shapes=shapes" "scene=scene" "platform=platform"
  "sculpt=sculpt" "io=io" "draw=draw" "InterfaceQt=InterfaceQt")

set(failures "")
file(GLOB_RECURSE files RELATIVE "${ROOT}"
  "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.cpp")
foreach(file IN LISTS files)
  if(file MATCHES "^build/" OR file MATCHES "/build/")
    continue()
  endif()
  set(layer "")
  foreach(entry IN LISTS folders)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 rule)
    string(LENGTH "${folder}/" len)
    string(SUBSTRING "${file}" 0 ${len} head)
    if(head STREQUAL "${folder}/")
      set(layer ${rule})
      break()
    endif()
  endforeach()
  if(NOT layer)
    continue()
  endif()
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
    if(line MATCHES "\"tests/support/shapes/")
      set(target shapes)
    elseif(line MATCHES "\"tests/support/scene/")
      set(target scene)
    elseif(line MATCHES "\"tests/support/qt/")
      set(target InterfaceQt)
    endif()
    list(FIND layers "${target}" known)
    if(known EQUAL -1)
      continue()
    endif()
    list(FIND ${layer}_may "${target}" allowed)
    if(allowed EQUAL -1)
      list(APPEND failures "${file}: includes \"${target}/...\" above its layer (${layer})")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Layering: a file includes a header of a higher layer:\n${text}")
endif()
message(STATUS "Layering: every include stays within its layer or below")
