# The installable library: the public headers of parsing/ and report/ under
# include/clausemill/, their static libraries, a CMake package (find_package(Clausemill)) with
# the targets Clausemill::parsing and Clausemill::report, and a pkg-config file.
#
# The project's own code includes "parsing/..." and "report/..." from the source tree. The
# installed headers include each other as <clausemill/parsing/...>, so a user needs only the
# include directory on the path and no bare "report/" folder shadows one of their own: the
# headers are copied with their includes rewritten into the build tree's include/ (on every
# configure; a change to a public header configures again).

include(CMakePackageConfigHelpers)

set(CLAUSEMILL_STAGED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(CLAUSEMILL_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Clausemill)

# Writes content to path unless it already holds exactly that, so unchanged headers keep their
# time stamps and nothing that includes them is rebuilt.
function(clausemill_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

# clausemill_install_library(target EXPORT_NAME name HEADERS header...): installs the static
# library target as Clausemill::<name> and its public headers, given relative to the folder.
function(clausemill_install_library target)
  cmake_parse_arguments(ARG "" "EXPORT_NAME" "HEADERS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # Position-independent, so the Python module and users' own shared libraries can take the
  # archives in; the archives are never interposed, so the calls inside them stay direct.
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME}
                                              POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${CLAUSEMILL_STAGED_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  add_library(Clausemill::${ARG_EXPORT_NAME} ALIAS ${target})

  set(staged_headers)
  foreach(header IN LISTS ARG_HEADERS)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REGEX REPLACE "#include \"(parsing|report)/([^\"]+)\"" "#include <clausemill/\\1/\\2>"
           text "${text}")
    if(text MATCHES "#include \"")
      message(FATAL_ERROR "${folder}/${header}: a public header includes only public headers, "
                          "as \"parsing/...\" or \"report/...\"")
    endif()
    set(staged ${CLAUSEMILL_STAGED_INCLUDE_DIR}/clausemill/${folder}/${header})
    clausemill_write_if_changed(${staged} "${text}")
    list(APPEND staged_headers ${staged})
  endforeach()

  install(TARGETS ${target} EXPORT ClausemillTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  # A stripped install (cmake --install --strip, the Debian package) drops the archive's debug
  # information, as Debian strips static libraries; the symbols stay.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>\")
    endif()" COMPONENT dev)
  install(FILES ${staged_headers}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/clausemill/${folder} COMPONENT dev)
endfunction()

# The umbrella header, the version header, the CMake package and the pkg-config file; called
# once the library folders are added.
function(clausemill_install_package)
  set(umbrella ${PROJECT_SOURCE_DIR}/include/clausemill/clausemill.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${umbrella})
  file(READ ${umbrella} text)
  clausemill_write_if_changed(${CLAUSEMILL_STAGED_INCLUDE_DIR}/clausemill/clausemill.h "${text}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
                 ${CLAUSEMILL_STAGED_INCLUDE_DIR}/clausemill/version.h @ONLY)
  install(FILES ${CLAUSEMILL_STAGED_INCLUDE_DIR}/clausemill/clausemill.h
                ${CLAUSEMILL_STAGED_INCLUDE_DIR}/clausemill/version.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/clausemill COMPONENT dev)

  install(EXPORT ClausemillTargets NAMESPACE Clausemill::
          DESTINATION ${CLAUSEMILL_CMAKE_PACKAGE_DIR} COMPONENT dev)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ClausemillConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/ClausemillConfig.cmake
    INSTALL_DESTINATION ${CLAUSEMILL_CMAKE_PACKAGE_DIR})
  # 2.x satisfies a request for 2.0; a 3.0 would not.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ClausemillConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/ClausemillConfig.cmake
                ${PROJECT_BINARY_DIR}/package/ClausemillConfigVersion.cmake
          DESTINATION ${CLAUSEMILL_CMAKE_PACKAGE_DIR} COMPONENT dev)

  # The pkg-config file finds the prefix from its own place, so the installed tree can move.
  set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(PKGCONFIG_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(PKGCONFIG_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(PKGCONFIG_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  else()
    file(RELATIVE_PATH up /prefix/${pkgconfig_dir} /prefix)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(PKGCONFIG_PREFIX "\${pcfiledir}/${up}")
    set(PKGCONFIG_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(PKGCONFIG_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/clausemill.pc.in
                 ${PROJECT_BINARY_DIR}/package/clausemill.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/clausemill.pc
          DESTINATION ${pkgconfig_dir} COMPONENT dev)
endfunction()
