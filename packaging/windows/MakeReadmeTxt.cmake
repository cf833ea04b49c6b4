# Writes README.txt for the Windows zip and installer: the parts of README.md
# a Windows user reads (the Windows section, checking many files with the
# JSON fields, repairing a file, the licence), with CR LF line ends so that
# Notepad of any age shows it whole.
#   cmake -DSOURCE=README.md -DOUTPUT=README.txt -P MakeReadmeTxt.cmake
file(READ ${SOURCE} readme)

# The text from a heading line up to the next heading of the same or a
# higher level (or the end).
function(take_section heading level out)
  string(FIND "${readme}" "\n${heading}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no heading '${heading}'")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(LENGTH "${heading}" skip)
  string(SUBSTRING "${rest}" ${skip} -1 after)
  set(end -1)
  foreach(hashes IN ITEMS "#" "##" "###")
    string(LENGTH "${hashes}" depth)
    if(depth LESS_EQUAL level)
      string(FIND "${after}" "\n${hashes} " at)
      if(NOT at EQUAL -1 AND (end EQUAL -1 OR at LESS end))
        set(end ${at})
      endif()
    endif()
  endforeach()
  if(end EQUAL -1)
    set(${out} "${heading}${after}" PARENT_SCOPE)
  else()
    string(SUBSTRING "${after}" 0 ${end} body)
    set(${out} "${heading}${body}\n" PARENT_SCOPE)
  endif()
endfunction()

take_section("## Windows" 2 windows)
take_section("### Checking many files" 3 many)
take_section("### Repairing a cut or unfinished file" 3 repair)
take_section("## Licence" 2 licence)
set(text "Kelvorin: a WAVE (RIFF) file inspector for Windows\n\n${windows}\n${many}\n${repair}\n${licence}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
