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

# brellow_library(folder): every .cpp of the folder and its subfolders, except
# program entry files named main.cpp, becomes the static library brellow_<folder>.
function(brellow_library folder)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  string(REPLACE "/" "_" _name ${folder})
  if(NOT _src)
    # A folder without sources yet still gives a target, so links can name it.
    add_library(brellow_${_name} INTERFACE)
    target_link_libraries(brellow_${_name} INTERFACE brellow_options)
    return()
  endif()
  add_library(brellow_${_name} STATIC ${_src})
  target_link_libraries(brellow_${_name} PUBLIC brellow_options)
endfunction()

# brellow_program(name entry libs...): a program with its data folder beside it.
function(brellow_program name entry)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/${entry})
  target_link_libraries(${name} PRIVATE ${ARGN} brellow_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# Every tools/<name>.cpp that starts with "brellow-" is a small standalone
# program of ours (packers, generators of default data).
function(brellow_tools)
  file(GLOB _tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/brellow-*.cpp)
  foreach(_t ${_tools})
    get_filename_component(_n ${_t} NAME_WE)
    add_executable(${_n} ${_t})
    target_link_libraries(${_n} PRIVATE brellow_scenes brellow_app brellow_core brellow_options)
    set_target_properties(${_n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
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

# brellow_link(target libs...): PUBLIC links that also work while the folder is
# still empty (an interface target).
function(brellow_link target)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
