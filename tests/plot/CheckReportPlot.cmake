# Makes a tone file, draws its strip with kelvorin-report --plot and checks
# the picture as a screenshot of the window would be checked.
#   cmake -DMAKE_WAVE=... -DREPORT=... -DCHECK=... -DWORK=dir -DBITS=16 -DCHANNELS=2
#         [-DCHECK_OPTIONS=--blue] -P CheckReportPlot.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(wave "${WORK}/tone.wav")
set(picture "${WORK}/strip.png")

execute_process(COMMAND "${MAKE_WAVE}" "${wave}" ${BITS} ${CHANNELS} 1 440 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-demo-wave failed: ${status}")
endif()

execute_process(COMMAND "${REPORT}" --plot "${picture}" "${wave}" RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kelvorin-report --plot failed: ${status}")
endif()
file(GLOB written "${WORK}/*")
list(SORT written)
if(NOT written STREQUAL "${picture};${wave}")
  message(FATAL_ERROR "kelvorin-report wrote more than the picture: ${written}")
endif()

execute_process(COMMAND "${CHECK}" ${CHECK_OPTIONS} --size 437x100 "${picture}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the picture failed the check: ${status}")
endif()
