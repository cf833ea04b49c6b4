# Writes a text file for the Windows zip and installer with CR LF line
# ends, so that Notepad of any age shows it whole: README.txt from its
# template (the version filled in), LICENSE.txt from LICENSE.
# Text that is not ASCII gets a UTF-8 byte-order mark, by which every
# Notepad knows it for UTF-8.
#   cmake -DSOURCE=README.txt.in -DOUTPUT=README.txt -DPROJECT_VERSION=1.2.3 -P MakeReadmeTxt.cmake
file(READ ${SOURCE} text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 mark)
string(REGEX MATCH "[^\t\r\n -~]" wide "${text}")
if(wide)
  set(text "${mark}${text}")
endif()
file(WRITE ${OUTPUT} "${text}")
