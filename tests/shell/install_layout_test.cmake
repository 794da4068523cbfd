# Installs a build into a staging folder the way a package build does (DESTDIR, prefix /usr) and checks where
# each file lands. Usage: cmake -DBUILD=<build folder> -DSTAGE=<scratch folder> -P install_layout_test.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

set(app_id com.vintrek.quorvella)
foreach(path bin/quorvella share/applications/${app_id}.desktop share/quorvella
        share/icons/hicolor/32x32/apps/${app_id}.png share/icons/hicolor/128x128/apps/${app_id}.png
        share/icons/hicolor/256x256/apps/${app_id}.png share/icons/hicolor/scalable/apps/${app_id}.svg)
  if(NOT EXISTS ${STAGE}/usr/${path})
    message(FATAL_ERROR "/usr/${path} was not installed")
  endif()
endforeach()

file(GLOB_RECURSE installed RELATIVE ${STAGE} ${STAGE}/*)
foreach(path ${installed})
  if(NOT path MATCHES "^usr/")
    message(FATAL_ERROR "${path} was installed outside the prefix")
  endif()
endforeach()

file(STRINGS ${STAGE}/usr/share/applications/${app_id}.desktop exec_line REGEX "^Exec=")
if(NOT exec_line STREQUAL "Exec=/usr/bin/quorvella")
  message(FATAL_ERROR "the desktop entry starts '${exec_line}', not the installed executable")
endif()
