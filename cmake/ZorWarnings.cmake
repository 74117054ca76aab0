# Warnings for our own targets only; third-party headers come in as system includes.
add_library(zor_warnings INTERFACE)
target_compile_options(zor_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wunused
  -Wnull-dereference -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
# The test run builds with warnings as errors, so that none creeps in unseen.
option(ZOR_WERROR "Treat warnings in our code as errors" OFF)
if(ZOR_WERROR)
  target_compile_options(zor_warnings INTERFACE -Werror)
endif()

# zor_layer(NAME DIR DEPS...) builds one layer library from the sources of its folder.
function(zor_layer name)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE zor_warnings)
endfunction()
