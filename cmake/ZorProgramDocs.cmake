# zor_program_doc(<target>) documents and installs one program from docs/man/<target>.txt: the
# usage text of its --help (the header "<target>_usage.h", for its main), its manual page
# (installed gzip'd), the program itself in bin/, and its row in the test of every --help.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZOR_PROGRAM_DOC_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/program_doc.py")

function(zor_program_doc target)
  set(source "${PROJECT_SOURCE_DIR}/docs/man/${target}.txt")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "zor_program_doc(${target}): ${source} is missing")
  endif()
  set(out "${CMAKE_BINARY_DIR}/generated/usage/${target}")
  set(header "${out}/${target}_usage.h")
  file(STRINGS "${source}" section REGEX "^Section:")
  string(REGEX REPLACE "^Section:[ ]*" "" section "${section}")
  if(section STREQUAL "")
    set(section 1)
  endif()
  set(man "${out}/${target}.${section}.gz")
  add_custom_command(
    OUTPUT "${header}" "${man}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
    COMMAND Python3::Interpreter "${ZOR_PROGRAM_DOC_SCRIPT}" --source "${source}"
            --version "${ZOR_FILE_VERSION}" --header "${header}" --man "${man}"
    DEPENDS "${source}" "${ZOR_PROGRAM_DOC_SCRIPT}"
    COMMENT "Writing the usage text and manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_doc DEPENDS "${header}" "${man}")
  add_dependencies(${target} ${target}_doc)
  target_include_directories(${target} PRIVATE "${out}")

  install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  set_property(GLOBAL APPEND PROPERTY ZOR_DOCUMENTED_PROGRAMS ${target})
endfunction()
