# Runs zel-verify (under EMULATOR, when cross-built) with ARGS and fails
# unless its exit status is STATUS and its output matches EXPECT.
separate_arguments(args NATIVE_COMMAND "${ARGS}")
execute_process(COMMAND ${EMULATOR} ${TOOL} ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL STATUS)
  message(FATAL_ERROR "zel-verify ${ARGS}: exit ${rc}, not ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "zel-verify ${ARGS}: output does not match '${EXPECT}':\n${out}${err}")
endif()
message(STATUS "${out}${err}")
