# zelc's exit status and what it writes, for a good schema, a bad one and a
# wrong command line.
file(MAKE_DIRECTORY ${OUT})
function(run expected)
  execute_process(COMMAND ${EMULATOR} ${ZELC} ${ARGN} RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "zelc ${ARGN}: exit ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(stderr "${err}" PARENT_SCOPE)
endfunction()

run(0 --names -o ${OUT} --depfile ${OUT}/forms.d ${DIR}/forms.zel)
foreach(f forms.zel.h forms.zel.c forms.d)
  if(NOT EXISTS ${OUT}/${f})
    message(FATAL_ERROR "zelc wrote no ${f}")
  endif()
endforeach()
file(READ ${OUT}/forms.d dep)
if(NOT dep MATCHES "forms_base.zel")
  message(FATAL_ERROR "the depfile misses the imported schema: ${dep}")
endif()
file(WRITE ${OUT}/bad.zel "service bad = 1 { revision 9; }\nrequest r = 1 { 99: u8 x; }\n")
run(1 --check ${OUT}/bad.zel)
if(NOT stderr MATCHES "bad.zel:1:28: error: the table revision is 1 to 6" OR
   NOT stderr MATCHES "bad.zel:2:17: error: mandatory TLV type 99")
  message(FATAL_ERROR "unexpected report:\n${stderr}")
endif()
run(2)
run(2 --frobnicate ${DIR}/forms.zel)
run(2 -o)
run(1 ${OUT}/no-such-file.zel)
run(1 ${OUT})  # a directory is no schema
