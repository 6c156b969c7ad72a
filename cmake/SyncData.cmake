# Copies the data-folder skeleton SOURCE into DEST. A file is copied when it is
# missing in DEST or when the skeleton's copy is newer, so files a user changed
# in a build tree's data folder (settings, keys, results) are kept.
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(rel IN LISTS files)
  set(src "${SOURCE}/${rel}")
  set(dst "${DEST}/${rel}")
  if(NOT EXISTS "${dst}" OR "${src}" IS_NEWER_THAN "${dst}")
    get_filename_component(dir "${dst}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${src}" "${dst}")
  endif()
endforeach()
foreach(sub DaTiKa ShiJuan MingCe ChengJi Bmp sys)
  file(MAKE_DIRECTORY "${DEST}/${sub}")
endforeach()
