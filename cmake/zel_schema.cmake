# zel_add_schema(<target> <schema.zel>... [NAMES] [NO_TABLE_BOUNDS]
#                [IMPORT_DIRS <dir>...] [OUTPUT_DIR <dir>])
#
# Runs zelc on each schema at build time and adds the generated
# STEM.zel.h / STEM.zel.c to <target>, with the output directory on its
# include path and libzel_encdec linked. List every schema the target uses,
# imported ones included: each generates its own tables once.
#
#   NAMES            also emit the names tables (zel_idl_names.h)
#   NO_TABLE_BOUNDS  leave out the table-bounds arrays (zel_idl_verify.h)
#   IMPORT_DIRS      more directories zelc searches for imports
#   OUTPUT_DIR       where the sources go (default: <binary dir>/zel_generated)
#
# zelc runs on the build machine. ZELC_EXECUTABLE names it; by default it is
# the zelc of this package (or of this build tree). A cross build whose own
# zelc cannot run on the build machine sets -DZELC_EXECUTABLE=/path/to/host/zelc.
include_guard(GLOBAL)

set(ZELC_EXECUTABLE "" CACHE FILEPATH "zelc for the build machine (empty: the package's own)")

function(zel_add_schema target)
  cmake_parse_arguments(ZS "NAMES;NO_TABLE_BOUNDS" "OUTPUT_DIR" "IMPORT_DIRS" ${ARGN})
  if(NOT ZS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zel_add_schema(${target}): no schema files given")
  endif()
  if(ZELC_EXECUTABLE)
    set(zelc ${ZELC_EXECUTABLE})
    set(zelc_dep ${ZELC_EXECUTABLE})
  elseif(TARGET zelc)
    set(zelc zelc)  # CMake runs a target of a cross build under its emulator
    set(zelc_dep zelc)
  elseif(TARGET zel_encdec::zelc)
    set(zelc zel_encdec::zelc)
    set(zelc_dep zel_encdec::zelc)
  else()
    message(FATAL_ERROR "zel_add_schema: no zelc; set ZELC_EXECUTABLE")
  endif()
  if(NOT ZS_OUTPUT_DIR)
    set(ZS_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/zel_generated)
  endif()
  file(MAKE_DIRECTORY ${ZS_OUTPUT_DIR})
  set(options)
  if(ZS_NAMES)
    list(APPEND options --names)
  endif()
  if(ZS_NO_TABLE_BOUNDS)
    list(APPEND options --no-table-bounds)
  endif()
  foreach(dir IN LISTS ZS_IMPORT_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND options -I ${dir})
  endforeach()
  set(depfile_ok OFF)
  if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles")
    set(depfile_ok ON)
  endif()
  foreach(schema IN LISTS ZS_UNPARSED_ARGUMENTS)
    get_filename_component(schema ${schema} ABSOLUTE)
    get_filename_component(stem ${schema} NAME_WE)
    set(h ${ZS_OUTPUT_DIR}/${stem}.zel.h)
    set(c ${ZS_OUTPUT_DIR}/${stem}.zel.c)
    set(extra)
    if(depfile_ok)
      set(extra DEPFILE ${ZS_OUTPUT_DIR}/${stem}.zel.d)
      set(dep_option --depfile ${ZS_OUTPUT_DIR}/${stem}.zel.d)
    endif()
    add_custom_command(OUTPUT ${c} ${h}
      COMMAND ${zelc} ${options} ${dep_option} -o ${ZS_OUTPUT_DIR} ${schema}
      DEPENDS ${schema} ${zelc_dep}
      ${extra}
      COMMENT "zelc ${stem}.zel"
      VERBATIM)
    target_sources(${target} PRIVATE ${c} ${h})
  endforeach()
  target_include_directories(${target} PUBLIC ${ZS_OUTPUT_DIR})
  if(TARGET zel_encdec::zel_encdec)
    target_link_libraries(${target} PUBLIC zel_encdec::zel_encdec)
  endif()
endfunction()
