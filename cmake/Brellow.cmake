# Shared build rules: warnings, sanitizers and the per-folder library pattern.

add_library(brellow_options INTERFACE)
target_compile_options(brellow_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
target_include_directories(brellow_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_definitions(brellow_options INTERFACE
  BRELLOW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

if(BRELLOW_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(brellow_options INTERFACE ${_san})
  target_link_options(brellow_options INTERFACE ${_san})
endif()
if(BRELLOW_TSAN)
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(brellow_options INTERFACE ${_tsan})
  target_link_options(brellow_options INTERFACE ${_tsan})
endif()
if(BRELLOW_FUZZ)
  # Coverage instrumentation everywhere; the fuzzer driver is linked only into fuzz targets.
  target_compile_options(brellow_options INTERFACE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_link_options(brellow_options INTERFACE -fsanitize=address)
endif()

# brellow_warnings_fail(target): with BRELLOW_WERROR, a warning in the target's own files fails the build. The
# libraries, the programs and the utilities take it; the tests, the benchmarks and the fuzz targets do not.
function(brellow_warnings_fail target)
  if(BRELLOW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# brellow_library(name folder [EXCLUDE regex] [ONLY regex]): every .cpp and .c of the
# folder and its subfolders (program entry files named main.cpp left out; with EXCLUDE
# the paths matching it left out, with ONLY just those kept) becomes the static
# library name. New files join their folder's library without a change here.
function(brellow_library name folder)
  cmake_parse_arguments(_lib "" "EXCLUDE;ONLY" "" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(_lib_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${_lib_EXCLUDE}")
  endif()
  if(_lib_ONLY)
    list(FILTER _src INCLUDE REGEX "${_lib_ONLY}")
  endif()
  if(NOT _src)
    # A folder without sources yet still gives a target, so links can name it.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE brellow_options)
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC brellow_options)
  brellow_warnings_fail(${name})
endfunction()

# brellow_program(name entry libs...): a program with its data folder beside it.
function(brellow_program name entry)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${entry})
  target_link_libraries(${name} PRIVATE ${ARGN} brellow_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  brellow_warnings_fail(${name})
endfunction()

# Every utilities/<name>.cpp that starts with "brellow-" is a small standalone
# program of ours (packers, generators of default data, the scenes renderer);
# the sources of a folder utilities/<name>/ beside it join that program.
function(brellow_utilities)
  file(GLOB _programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/utilities/brellow-*.cpp)
  foreach(_p ${_programs})
    get_filename_component(_n ${_p} NAME_WE)
    file(GLOB _parts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/utilities/${_n}/*.cpp)
    add_executable(${_n} ${_p} ${_parts})
    target_link_libraries(${_n} PRIVATE brellow_testkit brellow_engine brellow_core brellow_options)
    set_target_properties(${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    brellow_warnings_fail(${_n})
  endforeach()
endfunction()

# brellow_string_table(target file symbol): builds a string-table text file into the target as
# the constant std::string_view <symbol>. CMake re-runs when the file changes.
function(brellow_string_table target file symbol)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} _text)
  if(_text MATCHES "\\)brellow_strings\"")
    message(FATAL_ERROR "${file} holds the raw-string delimiter")
  endif()
  set(_out ${CMAKE_BINARY_DIR}/generated/${symbol}.cpp)
  file(CONFIGURE OUTPUT ${_out} @ONLY CONTENT
"// Generated from ${file}; edit that file instead.
#include <string_view>
extern const std::string_view ${symbol};
extern const std::string_view ${symbol} = R\"brellow_strings(@_text@)brellow_strings\";
")
  target_sources(${target} PRIVATE ${_out})
endfunction()

# brellow_qt_resources(target name folder [FOLDERS sub...]): every picture under folder (PNG files of the cursor,
# icon and bitmap subfolders; with FOLDERS only those of the named subfolders) built into target through the Qt
# resource system, found as ":/<path below folder's parent>" (":/brellow/cursors/201.png"). CMake re-runs when a
# picture is added or removed.
function(brellow_qt_resources target name folder)
  cmake_parse_arguments(_res "" "" "FOLDERS" ${ARGN})
  if(_res_FOLDERS)
    set(_globs)
    foreach(_sub ${_res_FOLDERS})
      list(APPEND _globs ${folder}/${_sub}/*.png)
    endforeach()
  else()
    set(_globs ${folder}/*.png)
  endif()
  file(GLOB_RECURSE _pictures CONFIGURE_DEPENDS ${_globs})
  if(NOT _pictures)
    return()
  endif()
  get_filename_component(_base ${folder} DIRECTORY)
  qt_add_resources(${target} ${name} PREFIX "/" BASE ${_base} FILES ${_pictures})
endfunction()

# brellow_web_addresses(target): builds the web addresses of the build settings into the target as the constants
# std::string_view brellowTutorialsAddress, brellowUpdatesAddress, brellowWebsiteAddress and brellowSupportAddress.
# An empty address (the default) names no page: its menu item is disabled, and the support message names none.
set(BRELLOW_SUPPORT_ADDRESS "" CACHE STRING
  "Web address the technical-support message names and the launcher offers (empty: none is named)")
# Older builds kept a placeholder page in their cache; it names no real page.
if(BRELLOW_SUPPORT_ADDRESS STREQUAL "https://example.org/brellow/support")
  set_property(CACHE BRELLOW_SUPPORT_ADDRESS PROPERTY VALUE "")
endif()
set(BRELLOW_TUTORIALS_ADDRESS "" CACHE STRING "Web address Help > Tutorials opens (empty: the item is disabled)")
set(BRELLOW_UPDATES_ADDRESS "" CACHE STRING "Web address Help > Program updates opens (empty: the item is disabled)")
set(BRELLOW_WEBSITE_ADDRESS "" CACHE STRING "Web address of the maker's website item of Help (empty: disabled)")
function(brellow_web_addresses target)
  set(_text "// Generated from the build settings (the CMake cache); configure again to change them.\n")
  string(APPEND _text "#include <string_view>\n")
  foreach(_pair Tutorials:TUTORIALS Updates:UPDATES Website:WEBSITE Support:SUPPORT)
    string(REPLACE ":" ";" _pair "${_pair}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _setting)
    set(_address "${BRELLOW_${_setting}_ADDRESS}")
    if(_address MATCHES "[\"\\\n]")
      message(FATAL_ERROR "BRELLOW_${_setting}_ADDRESS holds a quote, a backslash or a line end: ${_address}")
    endif()
    string(APPEND _text "extern const std::string_view brellow${_name}Address;\n")
    string(APPEND _text "extern const std::string_view brellow${_name}Address = \"${_address}\";\n")
  endforeach()
  set(_out ${CMAKE_BINARY_DIR}/generated/brellowWebAddresses.cpp)
  # Written only when it changes, so that a configure with the same settings builds nothing again.
  set(_old "")
  if(EXISTS ${_out})
    file(READ ${_out} _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${_out} "${_text}")
  endif()
  target_sources(${target} PRIVATE ${_out})
endfunction()
