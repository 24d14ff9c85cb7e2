# Installs the library alone (the dev component) into a fresh prefix and uses it as a user
# would: the example built with find_package and with pkg-config, run on a letter and compared
# with its sentences; then every installed header compiled on its own.
# The letter's sentences are those clausemill-report --format=sentences writes.
# cmake -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DLIBDIR= -DCXX= -DGENERATOR= -DPKG_CONFIG=
#       -DCXX_FLAGS= -DREPORT= -P library_example.cmake
# CXX_FLAGS are the build's own (the sanitizer build's libraries need its flags to link).
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${code}): ${command}\n${out}")
  endif()
endfunction()

# The example's output on the letter must be its sentences, exactly.
function(check_sentences)
  execute_process(COMMAND ${ARGN} "${SOURCE_DIR}/tests/packaging/data/letter.txt"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${SOURCE_DIR}/tests/packaging/data/letter.sentences" expected)
  if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "${ARGN} (${code}) wrote:\n${out}${err}\nexpected:\n${expected}")
  endif()
endfunction()

check_sentences("${REPORT}" --format=sentences --builtin-abbreviations)

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component dev --prefix "${prefix}")

# find_package(Clausemill 2.0 REQUIRED) from the prefix only: no package registry, no build tree.
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/sentences" -B "${WORK_DIR}/cmake-build"
    -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake-build")
check_sentences("${WORK_DIR}/cmake-build/sentences")

# pkg-config, with the prefix found from the file's own place.
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs clausemill RESULT_VARIABLE code
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pkg-config knows no clausemill")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(build_flags UNIX_COMMAND "${CXX_FLAGS}")
run("${CXX}" -std=c++20 -O2 ${build_flags} -o "${WORK_DIR}/sentences-pc"
    "${SOURCE_DIR}/examples/sentences/sentences.cpp" ${flags})
check_sentences("${WORK_DIR}/sentences-pc")

# Every installed header stands alone with only the include directory on the path.
file(GLOB_RECURSE headers RELATIVE "${prefix}/include" "${prefix}/include/clausemill/*.h")
list(LENGTH headers count)
if(count LESS 10)
  message(FATAL_ERROR "only ${count} headers installed: ${headers}")
endif()
foreach(header IN LISTS headers)
  file(WRITE "${WORK_DIR}/alone.cpp" "#include <${header}>\n")
  run("${CXX}" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I "${prefix}/include"
      "${WORK_DIR}/alone.cpp")
endforeach()
