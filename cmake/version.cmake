# The game's version lives in one place, the constant the game prints, saves and compares saved
# games with; the project, the package and the manual page take it from there.
set(sundrelin_version_header ${CMAKE_CURRENT_LIST_DIR}/../sundrelin/rules/settings.h)
file(STRINGS ${sundrelin_version_header} sundrelin_version_line
     REGEX "^inline constexpr char Version\\[\\] = \"v[0-9]+\\.[0-9]+\\.[0-9]+\";$")
if(NOT sundrelin_version_line MATCHES "\"v([0-9]+\\.[0-9]+\\.[0-9]+)\"")
  message(FATAL_ERROR "no version of the form \"vX.Y.Z\" in ${sundrelin_version_header}")
endif()
set(SUNDRELIN_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sundrelin_version_header})
