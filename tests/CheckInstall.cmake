# Installs the build into a scratch prefix and checks that the program, its
# desktop entry, metainfo, icons and manual pages land where a Linux desktop
# looks for them.
set(prefix "${BUILD}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(id io.github.sonabel.Sonabel)
foreach(installed bin/sonabel share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
        share/icons/hicolor/scalable/apps/${id}.svg share/icons/hicolor/16x16/apps/${id}.png
        share/icons/hicolor/256x256/apps/${id}.png share/man/man1/sonabel.1.gz share/man/ja/man1/sonabel.1.gz
        share/doc/sonabel/copyright share/doc/sonabel/changelog.gz)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(READ "${prefix}/share/applications/${id}.desktop" entry)
foreach(line "Exec=sonabel %f\n" "MimeType=audio/mpeg;" "Icon=${id}\n" "Categories=AudioVideo;" "Name[ja]=" "Comment[ja]=")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${prefix}")
