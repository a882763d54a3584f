# Fails when the code looks up an object id that the interface definition
# does not have: a typo there would leave a widget silently untouched.
# Run as
#   cmake -DUI_FILE=<definition> -DSOURCE_DIRS=<dir;dir> -P check_ui_ids.cmake
# Every string literal of the sources that looks like an object id (lower
# case, with a digit or an underscore) must be an id of the definition,
# unless it is one of the few such names that are not object ids.
cmake_minimum_required(VERSION 3.16)

set(not_object_ids
  # stock icon ids, registered by start-up
  icon_zintar_always_allow icon_zintar_always_ask icon_zintar_always_deny icon_zintar_unknown
)

file(READ "${UI_FILE}" definition)
string(REGEX MATCHALL "id=\"[^\"]+\"" id_attributes "${definition}")
set(ids "")
foreach(attribute IN LISTS id_attributes)
  string(REGEX REPLACE "^id=\"([^\"]+)\"$" "\\1" id "${attribute}")
  list(APPEND ids "${id}")
endforeach()

set(missing "")
foreach(dir IN LISTS SOURCE_DIRS)
  file(GLOB sources "${dir}/*.cc")
  foreach(source IN LISTS sources)
    file(READ "${source}" code)
    string(REGEX MATCHALL "\"[a-z][a-z0-9_]*[0-9_][a-z0-9_]*\"" literals "${code}")
    foreach(literal IN LISTS literals)
      string(REPLACE "\"" "" name "${literal}")
      if(NOT name IN_LIST ids AND NOT name IN_LIST not_object_ids)
        get_filename_component(file_name "${source}" NAME)
        list(APPEND missing "${name} (${file_name})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " listing)
  message(FATAL_ERROR "ids used by the code but missing from ${UI_FILE}:\n  ${listing}")
endif()
