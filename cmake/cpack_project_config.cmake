# Read by cpack for each package generator. The Debian generator puts the project's summary in
# front of a package's description when it is set; each package's description already starts
# with a synopsis of its own.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
