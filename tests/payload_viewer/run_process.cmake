# Runs TOOL with ARGS (a ;-list) and STDIN as its standard input; fails
# unless it exits with STATUS and, when that is not 0, says why on
# standard error, in a line that starts with the program's name.
execute_process(COMMAND ${TOOL} ${ARGS} INPUT_FILE ${STDIN}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${result}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT STATUS STREQUAL "0" AND NOT err MATCHES "(^|\n)zel-inspect: ")
  message(FATAL_ERROR "no message on standard error:\n${err}")
endif()
if(STATUS STREQUAL "0" AND NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${err}")
endif()
