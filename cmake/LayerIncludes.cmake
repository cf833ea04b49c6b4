# kelvorin_refuse_includes(FOLDER...): configuring fails when a header or
# source of the calling folder includes a header from one of the named
# folders. A layer below may not reach up into one above it: the include
# would build today and tie the two together for good.
function(kelvorin_refuse_includes)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${ARGN})
    foreach(source ${sources})
      file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*${folder}/")
      if(includes)
        message(FATAL_ERROR "${source} includes ${folder}/, a layer above it: ${includes}")
      endif()
    endforeach()
  endforeach()
endfunction()
