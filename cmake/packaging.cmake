# Debian packages with CPack: `cpack -G DEB` in a build folder makes three packages, one for
# each kind of user (docs/packaging.md says why):
#   clausemill          the window, clausemill-report, their manuals, the bash completion, the
#                       desktop entry, icon and AppStream metainfo
#   libclausemill-dev   the C++ library: headers, static libraries, CMake package, pkg-config
#   python3-clausemill  the Python package
# Dependencies come from the binaries (dpkg-shlibdeps); binaries are stripped.
#
# Install components, and the package each goes into:
#   runtime, desktop, manuals, completion, web -> clausemill
#   dev -> libclausemill-dev       python -> python3-clausemill
#   debian-<package>: the package's copyright and changelog, left out of a plain
#   `cmake --install`, where they would only repeat LICENSE.

set(CLAUSEMILL_MAINTAINER "The Clausemill developers <developers@clausemill.example.org>")
# Debian wants three numbers; the programs call themselves 2.0.
set(CLAUSEMILL_PACKAGE_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0")
# The date the changelogs carry.
set(CLAUSEMILL_RELEASE_DATE "Tue, 22 Dec 2026 00:00:00 +0000")

# Debian's machine-readable copyright file, from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
list(FILTER licence_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
set(licence_text "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND licence_text " .\n")
  else()
    string(APPEND licence_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" licence_text "${licence_text}")
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Clausemill
Upstream-Contact: ${CLAUSEMILL_MAINTAINER}
Source: ${CLAUSEMILL_HOME_URL}

Files: *
Copyright: 2026 The Clausemill developers
License: MIT

License: MIT
${licence_text}")

# clausemill_debian_package(group name section summary description): the package made of the
# components in group, with its copyright and changelog (the component debian-<name>).
function(clausemill_debian_package group name section summary description)
  string(TOUPPER ${group} key)
  set(CPACK_DEBIAN_${key}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)

  file(WRITE ${debian_dir}/${name}/changelog
"${name} (${CLAUSEMILL_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${CLAUSEMILL_MAINTAINER}  ${CLAUSEMILL_RELEASE_DATE}
")
  clausemill_gzip(${debian_dir}/${name}/changelog ${debian_dir}/${name}/changelog.gz)
  install(FILES ${debian_dir}/copyright ${debian_dir}/${name}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
          COMPONENT debian-${name} EXCLUDE_FROM_ALL)
  set(clausemill_debian_components ${clausemill_debian_components} "debian-${name}:${group}"
      PARENT_SCOPE)
endfunction()

set(CPACK_PACKAGE_NAME clausemill)
set(CPACK_PACKAGE_VENDOR "The Clausemill developers")
set(CPACK_PACKAGE_CONTACT "${CLAUSEMILL_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${CLAUSEMILL_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Each Debian package's description starts with its own synopsis (see below): the project's
# summary is kept out of them.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake)
set(CPACK_PACKAGE_HOMEPAGE_URL "${CLAUSEMILL_HOME_URL}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CLAUSEMILL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CLAUSEMILL_HOME_URL}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps is asked about every binary; the Python module's interpreter is named below.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Descriptions: a synopsis, then paragraphs of plain lines (CPack indents them for Debian and
# marks the empty line between paragraphs). No double quotes: CPack does not carry them through.
clausemill_debian_package(main clausemill text
  "split English text into paragraphs, sentences, words and delimiters"
"Clausemill shows how a text scanner works. Paste or load English text into
its window, press Parse text, and the report lists every paragraph and
sentence by number and every word on a line of its own, with the delimiters
that follow the word in red bold. Periods of known abbreviations such as
Mr., e.g. and U.S. do not end a sentence.

The command clausemill-report writes the same report to standard output, or
the parse as JSON Lines, TSV, sentences, HTML, RTF or statistics. The same
scanner as a web page, for any browser, is in /usr/share/clausemill/web.")
# What lintian cannot know about the programs, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/clausemill.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME clausemill
        COMPONENT debian-clausemill EXCLUDE_FROM_ALL)
clausemill_debian_package(dev libclausemill-dev libdevel
  "English sentence and word splitting - C++ library"
"Clausemill splits English text into paragraphs, sentences, words and the
delimiters after each word, repairing known abbreviations such as Mr. and e.g.
so that their periods do not end a sentence.

This package holds the C++20 library: headers, static libraries, a CMake
package (find_package(Clausemill)) and a pkg-config file.")

if(CLAUSEMILL_BUILD_PYTHON)
  clausemill_debian_package(python python3-clausemill python
    "English sentence and word splitting - Python 3 module"
"Clausemill splits English text into paragraphs, sentences, words and the
delimiters after each word, repairing known abbreviations such as Mr. and e.g.
so that their periods do not end a sentence.

This package holds the Python 3 module clausemill: the words, sentences,
report and statistics of a str or of bytes, and abbreviation lists.")
  # The module is built for one Python's ABI (its file name says which).
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), python3 (<< ${Python_VERSION_MAJOR}.${next_minor})")
endif()

set(CPACK_COMPONENTS_ALL runtime manuals completion dev)
if(CLAUSEMILL_BUILD_GUI)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
if(CLAUSEMILL_BUILD_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
if(CLAUSEMILL_BUILD_WEB)
  list(APPEND CPACK_COMPONENTS_ALL web)
endif()
foreach(entry IN LISTS clausemill_debian_components)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
endforeach()

# The package settings are read when CPack is included; the components are added after it.
include(CPack)

cpack_add_component_group(main)
cpack_add_component_group(dev)
cpack_add_component_group(python)
cpack_add_component(runtime GROUP main)
if(CLAUSEMILL_BUILD_GUI)
  cpack_add_component(desktop GROUP main)
endif()
cpack_add_component(manuals GROUP main)
cpack_add_component(completion GROUP main)
if(CLAUSEMILL_BUILD_WEB)
  cpack_add_component(web GROUP main)
endif()
cpack_add_component(dev GROUP dev)

if(CLAUSEMILL_BUILD_PYTHON)
  cpack_add_component(python GROUP python)
endif()
foreach(entry IN LISTS clausemill_debian_components)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 group)
  cpack_add_component(${component} GROUP ${group} HIDDEN)
endforeach()
