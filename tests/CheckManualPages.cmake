# Reads the manual pages as man shows them: the English page in a C locale
# and in a UTF-8 one, the Japanese page (shown in Japanese locales) in a
# UTF-8 one. troff may warn of nothing, and in a C locale, which cannot
# show Japanese, the English page still names the menu a user looks for.
foreach(page_and_locale "sonabel.1 C" "sonabel.1 C.UTF-8" "ja/sonabel.1 C.UTF-8")
  separate_arguments(page_and_locale)
  list(GET page_and_locale 0 page)
  list(GET page_and_locale 1 locale)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale} MANWIDTH=80 man --warnings -l
                          "${SOURCE}/desktop/${page}"
                  OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man ${page} in ${locale}: status ${result}\n${warnings}")
  endif()
  if(page STREQUAL "sonabel.1" AND locale STREQUAL "C")
    string(REGEX REPLACE "[ \n]+" " " shown "${shown}")  # as if unjustified
    foreach(wanted "File -> Open (the first item of the first menu, Ctrl+O)" "\"no tag\" (its last item)")
      string(FIND "${shown}" "${wanted}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "man ${page} in a C locale does not show: ${wanted}\n${shown}")
      endif()
    endforeach()
  endif()
endforeach()
