# clausemill_gzip(source destination): source compressed by gzip -9n, which stores neither name
# nor time, so the same sources give the same bytes (Debian wants manuals and changelogs so).
# Done when CMake configures; a change to source configures again.
find_program(CLAUSEMILL_GZIP gzip REQUIRED)
function(clausemill_gzip source destination)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND "${CLAUSEMILL_GZIP}" -9nc INPUT_FILE "${source}"
                  OUTPUT_FILE "${destination}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source}: ${failed}")
  endif()
endfunction()
