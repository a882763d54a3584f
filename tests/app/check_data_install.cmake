# Installs the "data" component into a staging directory under the prefix
# /usr, the way a package build does, and checks what arrived.
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component data --prefix /usr
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(share "${STAGE}/usr/share")
set(expected
  applications/com.velmora.ZintarPlayerProperties.desktop
  metainfo/com.velmora.ZintarPlayerProperties.metainfo.xml
  man/man1/zintar-player-properties.1
)
# The launcher's icon, in every size the theme looks for.
file(STRINGS "${share}/applications/com.velmora.ZintarPlayerProperties.desktop" icon_line
     REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
if(NOT icon)
  message(FATAL_ERROR "the desktop entry names no icon")
endif()
foreach(size 16 24 48)
  list(APPEND expected icons/hicolor/${size}x${size}/apps/${icon}.png)
endforeach()
list(APPEND expected icons/hicolor/scalable/apps/${icon}.svg)

foreach(file IN LISTS expected)
  if(NOT EXISTS "${share}/${file}")
    message(FATAL_ERROR "not installed: /usr/share/${file}")
  endif()
endforeach()

file(GLOB_RECURSE installed LIST_DIRECTORIES false "${STAGE}/*")
foreach(file IN LISTS installed)
  file(STRINGS "${file}" hits REGEX "${STAGE}")
  if(hits)
    message(FATAL_ERROR "${file} holds the staging path")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
