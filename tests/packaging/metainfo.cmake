# Installs the desktop component into a fresh prefix and validates the AppStream metainfo there
# as software centres read it: with the tree, so its launchable must name the installed desktop
# entry; pedantic, offline. The licence it names must be LICENSE's.
# cmake -DBUILD_DIR= -DSOURCE_DIR= -DPREFIX= -DAPPSTREAMCLI= -P metainfo.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component desktop
                        --prefix "${PREFIX}" RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(metainfo "${PREFIX}/share/metainfo/org.example.clausemill.metainfo.xml")
if(NOT EXISTS "${metainfo}")
  message(FATAL_ERROR "not installed: ${metainfo}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --pedantic "${PREFIX}"
                RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said MATCHES "^[^\n]*Validation was successful[^\n]*\n?$")
  message(FATAL_ERROR "appstreamcli validate-tree: ${valid}\n${said}")
endif()

file(READ "${metainfo}" xml)
file(STRINGS "${SOURCE_DIR}/LICENSE" licence_title LIMIT_COUNT 1)
if(NOT licence_title STREQUAL "MIT License" OR
   NOT xml MATCHES "<project_license>MIT</project_license>")
  message(FATAL_ERROR "the metainfo's licence is not LICENSE's (${licence_title})")
endif()
if(xml MATCHES "@[A-Z_]+@")
  message(FATAL_ERROR "an unreplaced setting in the metainfo: ${CMAKE_MATCH_0}")
endif()
