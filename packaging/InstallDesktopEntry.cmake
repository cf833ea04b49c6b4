# Runs at install time, when the prefix is known: `cmake --install --prefix`
# and CPack choose it after configuring. Writes the desktop entry with the
# program's absolute path, so that a desktop finds the program whether or not
# the prefix's bin folder is on PATH, and installs it.
#   In: KELVORIN_DESKTOP_IN, KELVORIN_DESKTOP_OUT, KELVORIN_BINDIR,
#       KELVORIN_APPLICATIONS_DIR (relative ones are under the prefix).
foreach(dir KELVORIN_BINDIR KELVORIN_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

set(KELVORIN_TRY_EXEC "${KELVORIN_BINDIR}/kelvorin")
# An Exec argument holding a space or another reserved character is quoted,
# with the characters special inside quotes escaped by a backslash.
set(KELVORIN_EXEC "${KELVORIN_TRY_EXEC}")
if(KELVORIN_EXEC MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" KELVORIN_EXEC "${KELVORIN_EXEC}")
  set(KELVORIN_EXEC "\"${KELVORIN_EXEC}\"")
endif()

configure_file("${KELVORIN_DESKTOP_IN}" "${KELVORIN_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${KELVORIN_APPLICATIONS_DIR}" TYPE FILE FILES "${KELVORIN_DESKTOP_OUT}")
