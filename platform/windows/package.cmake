# The Windows zip (cmake --build --preset windows --target package): the
# programs in bin\ (installed there by their own folders), the README, the
# licence and the manuals as HTML in manual\.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()
find_program(TEV_MANDOC mandoc REQUIRED)
file(GLOB tev_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.[1-9])
set(tev_html_pages)
foreach(page ${tev_man_pages})
  get_filename_component(name ${page} NAME)
  set(html ${CMAKE_BINARY_DIR}/manual/${name}.html)
  add_custom_command(
    OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/manual
    COMMAND ${TEV_MANDOC} -Thtml -Ostyle=mandoc.css,man=%N.%S.html ${page} > ${html}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND tev_html_pages ${html})
  install(FILES ${html} DESTINATION manual)
endforeach()
add_custom_target(tev_manual_html ALL DEPENDS ${tev_html_pages})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tev-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
include(CPack)
