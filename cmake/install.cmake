# Where `cmake --install` puts the game, as Debian lays out games: the binary in games/ of the
# prefix, the manual page in section 6, the documents in share/doc/sundrelin and the files the
# game reads at run time in share/sundrelin, which the game finds from its own binary's folder.
include(GNUInstallDirs)

set(SUNDRELIN_INSTALL_GAMESDIR games CACHE STRING "Folder of the prefix for the game's binary")
set(SUNDRELIN_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/sundrelin)
file(RELATIVE_PATH SUNDRELIN_SHARE_FROM_BINARY /prefix/${SUNDRELIN_INSTALL_GAMESDIR}
     /prefix/${SUNDRELIN_INSTALL_SHAREDIR})
target_compile_definitions(sundrelin_core
                           PRIVATE SUNDRELIN_SHARE_FROM_BINARY="${SUNDRELIN_SHARE_FROM_BINARY}")

install(TARGETS sundrelin RUNTIME DESTINATION ${SUNDRELIN_INSTALL_GAMESDIR})

# Debian installs manual pages compressed; -n leaves the time out, so the same page gives the same
# bytes.
configure_file(${PROJECT_SOURCE_DIR}/man/sundrelin.6.in ${PROJECT_BINARY_DIR}/man/sundrelin.6
               @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/man/sundrelin.6.gz
  COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/man/sundrelin.6
  DEPENDS ${PROJECT_BINARY_DIR}/man/sundrelin.6
  COMMENT "Compressing the manual page")
add_custom_target(sundrelin_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/man/sundrelin.6.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/sundrelin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The browser page's assets.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sundrelin/server/web/
        DESTINATION ${SUNDRELIN_INSTALL_SHAREDIR}/web)
