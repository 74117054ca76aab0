# zor_version_note(TARGET FILE_VERSION DESCRIPTION) writes the version note that our executables carry
# in the ELF section ".note.zor.version"; the program reads it back at start-up.
set(ZOR_FILE_VERSION "${PROJECT_VERSION}" CACHE STRING "File version written into the executables")
set(ZOR_VERSION_NOTE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version_note.c.in")

function(zor_version_note target description)
  set(ZOR_NOTE_FIELDS "")
  foreach(pair "FileVersion=${ZOR_FILE_VERSION}" "ProductVersion=${ZOR_FILE_VERSION}"
               "FileDescription=${description}" "CompanyName=TALVO"
               "LegalCopyright=Copyright (C) TALVO")
    string(REPLACE "\"" "\\\"" pair "${pair}")
    string(APPEND ZOR_NOTE_FIELDS "\"${pair}\\0\" ")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c")
  configure_file("${ZOR_VERSION_NOTE_TEMPLATE}" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
