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
# the constant std::string_view <symbol>. "@BRELLOW_SUPPORT_ADDRESS@" in the texts becomes the
# configured support address. CMake re-runs when the file changes.
set(BRELLOW_SUPPORT_ADDRESS "https://example.org/brellow/support" CACHE STRING
  "Web address shown by the technical-support message")
function(brellow_string_table target file symbol)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} _text)
  string(CONFIGURE "${_text}" _text @ONLY)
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
