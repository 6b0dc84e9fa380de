# cmake -DPROGRAM=<file> -P LinksNoWidgets.cmake: fails when the program needs Qt Widgets, directly or through
# another shared library, as the loader would resolve it.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE _libraries ERROR_VARIABLE _error RESULT_VARIABLE _status)
get_filename_component(_name ${PROGRAM} NAME)
if(NOT _status EQUAL 0 OR NOT _libraries MATCHES "libQt6Core")
  # A program of ours always needs Qt's core: without it in the list, ldd did not read the program.
  message(FATAL_ERROR "ldd cannot list what ${_name} needs (status ${_status}): ${_error}${_libraries}")
endif()
if(_libraries MATCHES "libQt6Widgets")
  message(FATAL_ERROR "${_name} needs libQt6Widgets:\n${_libraries}")
endif()
message(STATUS "${_name} links no Qt Widgets")
