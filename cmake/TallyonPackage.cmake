# `cpack -G DEB` (run in a build tree configured with the default install
# prefix /usr/local or -DCMAKE_INSTALL_PREFIX=/usr) packs what `cmake --install`
# installs: the desktop program, the batch tool, the data-folder skeleton, the
# desktop entry and the icon. The package installs under /usr.
#
# Library dependencies are found by dpkg-shlibdeps from the programs' links.
# What the programs load at run time without linking it is named here: the
# GStreamer plugins behind the camera (v4l2src is in -good), and a font with
# Chinese characters for the Chinese interface and reports.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tallyon")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tallyon maintainers")
set(CPACK_PACKAGE_CONTACT "Tallyon maintainers <maintainers@tallyon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exam-marking station for optical answer cards")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallyon reads filled-in answer cards from image files, a scanner or a webcam,\n"
    "grades them against an answer key, merges them with a roster, ranks and\n"
    "analyses the results and exports them to spreadsheets and documents.\n"
    "The package holds the desktop program (tallyon) and the command-line tool\n"
    "tallyon-batch.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own translations give the standard buttons and dialogs the interface
# language; xdg-utils opens exported files in the desktop's applications.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-wqy-microhei, qt6-translations-l10n, xdg-utils")
# The Wayland platform plugin, for desktops without X11; the program runs
# through XWayland without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
