# cmake -DTEMPLATE=<.ui> -DOUTPUT=<.ui> -DSTRINGS=<strings.txt> -DTEMPLATE_TEXTS=<templates.txt>
#       -P FillTemplate.cmake
#
# Puts the texts of one language into a dialog template: every {{id}} becomes the text of that id
# (XML-escaped). An id that no text file of the language has stops the build, so a template never
# ships with a hole.

set(texts_by_id "")
foreach(file IN ITEMS "${STRINGS}" "${TEMPLATE_TEXTS}")
  file(STRINGS "${file}" lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+)\t(.*)$")
      set("text_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()

file(READ "${TEMPLATE}" content)
string(REGEX MATCHALL "{{[0-9]+}}" marks "${content}")
list(REMOVE_DUPLICATES marks)
foreach(mark IN LISTS marks)
  string(REGEX REPLACE "[{}]" "" id "${mark}")
  if(NOT DEFINED "text_${id}")
    message(FATAL_ERROR "${TEMPLATE}: no text ${id} in ${STRINGS} or ${TEMPLATE_TEXTS}")
  endif()
  set(text "${text_${id}}")
  string(REPLACE "\\n" "\n" text "${text}")
  string(REPLACE "\\t" "\t" text "${text}")
  string(REPLACE "\\\\" "\\" text "${text}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "${mark}" "${text}" content "${content}")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${content}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
