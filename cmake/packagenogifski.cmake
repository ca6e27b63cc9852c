# Run by cpack on the staged install before it packs: drops gifski.
file(GLOB_RECURSE staged_gifski "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/gifski")
if(staged_gifski)
  file(REMOVE ${staged_gifski})
endif()
