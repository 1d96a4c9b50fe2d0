# Each part publishes only itself. Its include folder, in the build tree, holds one link named after
# the part that leads to the part's sources, so `#include "scan/Marker.h"` reads as it always has,
# yet a target finds the headers of the parts it links and of no other.
function(publish_part target part)
  set(root ${CMAKE_BINARY_DIR}/include/${part})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${part} ${root}/${part} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
