# Run by cpack between installing into its staging folder and packing it. Debian keeps games'
# programs in /usr/games (policy 11.11) while `cmake --install` uses bin/ as GNUInstallDirs says;
# the data folder is ../share/mipo from either, so the program finds it all the same.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
  file(GLOB programs "${usr}/bin/*")
  if(programs)
    file(MAKE_DIRECTORY "${usr}/games")
    foreach(program IN LISTS programs)
      get_filename_component(name "${program}" NAME)
      # The high-score server is no game: it stays in /usr/bin, where its service unit runs it.
      if(NOT name STREQUAL "mipo-scores")
        file(RENAME "${program}" "${usr}/games/${name}")
      endif()
    endforeach()
    file(GLOB left "${usr}/bin/*")
    if(NOT left)
      file(REMOVE_RECURSE "${usr}/bin")
    endif()
  endif()
endif()
