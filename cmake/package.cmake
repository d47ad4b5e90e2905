# The Debian package, made by `cpack -G DEB` in a Release tree (scripts/package):
# sundrelin_<version>_<arch>.deb, installed under /usr, its dependencies read from the binary by
# dpkg-shlibdeps (dpkg-dev).
set(SUNDRELIN_PACKAGE_MAINTAINER
    "Sundrelin maintainers <maintainers@users.noreply.c-seed-2432abe3.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sundrelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SUNDRELIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn-based stealth roguelike played in a text terminal")
# The long description as dpkg shows it: lines of at most 72 characters, paragraphs apart.
set(CPACK_PACKAGE_DESCRIPTION
    "You are Zud, a small gawalt monkey who cannot fight. You slip into the
underground levels of the Zudezazi Clan to rescue your friend Rudurad,
held prisoner at depth 8, and then either escape through a magic portal
or go on down to depth 11 to recover the stolen Gem Portal Artifact.
Guards and creatures rest, wander, patrol, watch and hunt; you survive
by sight lines, darkness, noise, hiding places, jumps and magic.

Levels are generated anew for every game. The game saves on quit and
resumes on the next start, records every run for replaying, and exports
replays as asciicast files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
