# The hardening Debian builds its own packages with, for every program, library and the Python
# module built after this: the relocations made read-only and bound at start (full RELRO), and
# the C library's checked forms of its memory and string functions where a size is known at
# compile time. On ELF platforms only; the checked forms need optimisation and stay out of the
# sanitizer builds, which check every access themselves.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
