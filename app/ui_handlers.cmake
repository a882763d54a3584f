# Which handlers the interface definition connects by name, and a check that
# a program exports every one of them. The builder finds handlers by name at
# run time, so a name without an exported function would leave a control
# silently dead; this turns it into a build failure.

set(ZINTAR_CHECK_HANDLERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exported_handlers.cmake
    CACHE INTERNAL "script that checks a program's exported handlers")

# zintar_ui_handlers(<ui file> <out var>)
# Sets <out var> to the sorted, distinct handler names of the <signal>
# elements, leaving out the toolkit's own (gtk_...), which the toolkit's
# library exports. Reconfigures when the file changes.
function(zintar_ui_handlers ui_file out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ui_file}")
  file(READ "${ui_file}" content)
  string(REGEX MATCHALL "<signal[^>]*>" signals "${content}")
  set(names "")
  foreach(signal IN LISTS signals)
    if(signal MATCHES "handler=\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^gtk_")
        list(APPEND names "${name}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# zintar_check_ui_handlers(<target> <handlers file>)
# After every link of the program <target>, fails the build when its dynamic
# symbol table lacks a name of <handlers file> (one name a line).
function(zintar_check_ui_handlers target handlers_file)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}>
            -DHANDLERS_FILE=${handlers_file} -DNM=${CMAKE_NM}
            -P ${ZINTAR_CHECK_HANDLERS_SCRIPT}
    COMMENT "Checking that ${target} exports every handler of the interface definition"
    VERBATIM)
endfunction()
