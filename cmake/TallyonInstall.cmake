# `cmake --install` puts the programs in bin/ and the data-folder skeleton in
# share/tallyon/skeleton. An installed program copies the skeleton to the user's
# data folder ($XDG_DATA_HOME/tallyon) on its first start.
set(TALLYON_SKELETON_DIR "${CMAKE_INSTALL_DATADIR}/tallyon/skeleton")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/install/" DESTINATION "${TALLYON_SKELETON_DIR}")
# Folders that start empty are not in the repository; create them.
foreach(sub DaTiKa ShiJuan MingCe ChengJi Bmp sys)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TALLYON_SKELETON_DIR}/${sub}\")")
endforeach()
