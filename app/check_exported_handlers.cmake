# Fails when a program does not export a handler that the interface
# definition names. Run as
#   cmake -DPROGRAM=<executable> -DHANDLERS_FILE=<names> -DNM=<nm> -P check_exported_handlers.cmake
# The program must be linked with --export-dynamic (gmodule-export-2.0) and
# the handlers must have C linkage, so that the names appear unmangled among
# the defined functions of its dynamic symbol table.
cmake_minimum_required(VERSION 3.16)

foreach(var PROGRAM HANDLERS_FILE NM)
  if(NOT ${var})
    message(FATAL_ERROR "check_exported_handlers.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${NM}" --dynamic --defined-only "${PROGRAM}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check_exported_handlers.cmake: ${NM} failed on ${PROGRAM}: ${errors}")
endif()
# Lines are "<address> <type> <name>"; functions have type T.
string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_]*" functions "${symbols}")
list(TRANSFORM functions REPLACE "^[0-9a-fA-F]+ T " "")

file(STRINGS "${HANDLERS_FILE}" handlers)
set(missing "")
foreach(handler IN LISTS handlers)
  if(NOT handler IN_LIST functions)
    list(APPEND missing "${handler}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${PROGRAM} does not export these handlers of the interface "
                      "definition (extern \"C\" and linked with gmodule-export-2.0?):\n  ${missing}")
endif()
