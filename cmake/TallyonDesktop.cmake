# The desktop program's place on the desktop and its user guide's pictures.
#  - `cmake --install`: the menu entry (share/applications), the icon
#    (share/icons/hicolor/scalable/apps) and the guide's screenshots in the
#    data-folder skeleton (help/images, next to install/help/*.html);
#  - a build tree: the screenshots copied into bin/data/help/images, so the
#    guide of a build tree shows them too.
# The screenshots live once, in docs/, where the README shows them.
if(NOT TALLYON_BUILD_APP)
  return()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/src/app/desktop/tallyon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/desktop/tallyon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

file(GLOB tallyon_help_images ${CMAKE_SOURCE_DIR}/docs/area-*.png)
if(NOT tallyon_help_images)
  return()
endif()
if(NOT TALLYON_SKELETON_DIR)
  set(TALLYON_SKELETON_DIR "${CMAKE_INSTALL_DATADIR}/tallyon/skeleton")
endif()
install(FILES ${tallyon_help_images} DESTINATION ${TALLYON_SKELETON_DIR}/help/images)

set(tallyon_help_stamp ${CMAKE_BINARY_DIR}/help_images.stamp)
add_custom_command(
  OUTPUT ${tallyon_help_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/data/help/images
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${tallyon_help_images} ${CMAKE_BINARY_DIR}/bin/data/help/images
  COMMAND ${CMAKE_COMMAND} -E touch ${tallyon_help_stamp}
  DEPENDS ${tallyon_help_images}
  COMMENT "Copying the user guide's pictures into the data folder")
add_custom_target(tallyon_help_images ALL DEPENDS ${tallyon_help_stamp})
add_dependencies(tallyon_help_images tallyon_data)
