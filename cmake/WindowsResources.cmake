# What each Windows program carries in its resources: the icon, drawn from
# packaging/kelvorin.svg at build time in every size Windows asks for, the
# manifest and the version information. One .rc per program, both made from
# packaging/windows/program.rc.in.
find_program(KELVORIN_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KELVORIN_ICOTOOL icotool REQUIRED)

set(KELVORIN_ICON ${CMAKE_BINARY_DIR}/packaging/windows/kelvorin.ico)

# kelvorin_add_icon_target(): the target that makes KELVORIN_ICON.
function(kelvorin_add_icon_target)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/kelvorin.svg)
  set(dir ${CMAKE_BINARY_DIR}/packaging/windows/icon)
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${dir})
  set(pngs)
  # Small sizes as bitmaps, which every reader of .ico takes; 256 as a
  # compressed PNG, as Windows keeps its largest size.
  foreach(size 16 20 24 32 40 48 64 96 128 256)
    list(APPEND commands COMMAND ${KELVORIN_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${size}.png ${svg})
    if(size EQUAL 256)
      list(APPEND pngs --raw=${dir}/${size}.png)
    else()
      list(APPEND pngs ${dir}/${size}.png)
    endif()
  endforeach()
  add_custom_command(OUTPUT ${KELVORIN_ICON} ${commands}
                     COMMAND ${KELVORIN_ICOTOOL} -c -o ${KELVORIN_ICON} ${pngs}
                     DEPENDS ${svg}
                     COMMENT "Drawing kelvorin.ico from kelvorin.svg"
                     VERBATIM)
  add_custom_target(kelvorin_icon DEPENDS ${KELVORIN_ICON})
endfunction()

# kelvorin_add_windows_resources(TARGET DESCRIPTION [JAPANESE_DESCRIPTION]):
# the target's icon, manifest and version information, in English and
# Japanese.
function(kelvorin_add_windows_resources target description)
  set(KELVORIN_PROGRAM ${target})
  set(KELVORIN_DESCRIPTION ${description})
  set(KELVORIN_DESCRIPTION_JA ${description})
  if(ARGC GREATER 2)
    set(KELVORIN_DESCRIPTION_JA ${ARGV2})
  endif()
  set(KELVORIN_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(dir ${CMAKE_BINARY_DIR}/packaging/windows)
  set(KELVORIN_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${KELVORIN_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS "${KELVORIN_ICON};${KELVORIN_MANIFEST}")
  add_dependencies(${target} kelvorin_icon)
endfunction()
