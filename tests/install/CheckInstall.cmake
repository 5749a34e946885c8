# Installs the build tree into a scratch prefix and checks what a desktop
# needs: the program in bin/, its data files and manual in share/quorvane
# (where a program running from a bin/ folder looks for them), the desktop entry naming the file types the shared-MIME-info file defines, the
# icon it names.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(path bin/quorvane share/quorvane/HTheme.XML share/quorvane/HKeyWords.XML share/quorvane/manual.md
             share/quorvane/Connections.LST
             share/applications/quorvane.desktop share/icons/hicolor/scalable/apps/quorvane.svg
             share/mime/packages/quorvane.xml)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS ${PREFIX}/share/applications/quorvane.desktop entry)
file(READ ${PREFIX}/share/mime/packages/quorvane.xml mime)
foreach(line ${entry})
  if(line MATCHES "^MimeType=(.*)$")
    set(types "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Icon=(.*)$")
    set(icon ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Exec=(.*)$")
    set(exec ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT exec STREQUAL "quorvane %f" OR NOT icon STREQUAL "quorvane")
  message(FATAL_ERROR "desktop entry: Exec=${exec} Icon=${icon}")
endif()
foreach(type application/x-quorvane-capture application/x-quorvane-project)
  string(FIND "${types}" "${type};" listed)
  string(FIND "${mime}" "type=\"${type}\"" defined)
  if(listed LESS 0 OR defined LESS 0)
    message(FATAL_ERROR "${type}: listed ${listed}, defined ${defined}")
  endif()
endforeach()
