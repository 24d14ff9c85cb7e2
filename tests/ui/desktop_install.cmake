# Installs the desktop component into a fresh prefix and checks what a desktop needs: a menu
# entry that desktop-file-validate passes without a word, that "Open with" offers for text
# files and that hands the program the file chosen, and a scalable SVG icon of the name the
# entry gives.
# cmake -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=... -P desktop_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component desktop
                        --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(entry "${PREFIX}/share/applications/clausemill.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/clausemill.svg")
foreach(path IN ITEMS "${entry}" "${icon}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE valid
                OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${valid}\n${said}")
endif()
file(STRINGS "${entry}" exec_line REGEX "^Exec=")
if(NOT exec_line STREQUAL "Exec=clausemill %f")
  message(FATAL_ERROR "the entry's command is '${exec_line}'")
endif()
file(STRINGS "${entry}" mime_line REGEX "^MimeType=")
if(NOT mime_line STREQUAL "MimeType=text/plain\;")
  message(FATAL_ERROR "the entry's types are '${mime_line}'")
endif()
file(STRINGS "${entry}" icon_line REGEX "^Icon=")
if(NOT icon_line STREQUAL "Icon=clausemill")
  message(FATAL_ERROR "the entry's icon is '${icon_line}'")
endif()
file(READ "${icon}" svg)
if(NOT svg MATCHES "<svg[^>]*viewBox=")
  message(FATAL_ERROR "the icon is no scalable SVG")
endif()
