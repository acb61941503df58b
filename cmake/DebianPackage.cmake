# The Debian package kestrova_<version>_amd64.deb (scripts/package builds it): what
# `cmake --install` puts under /usr, the dependencies computed from the executables' libraries
# plus what they load at run time without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Kestrova developers <dev@kestrova.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep up with the new projects of a freelance exchange")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrova.example/)
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kestrova watches a freelance exchange for you. Subscribe to the exchange's
sections, and Kestrova fetches their RSS feeds, by hand or every few minutes,
and keeps the projects that pass your filter (budget range in any currency,
projects without a budget, keywords, words to keep out) in a local SQLite
database. It lists the recent and the older projects with their details,
searchable, lives in the tray and names the new projects in a desktop
notification.

The package holds the program and kestrova-update, which makes an update
run without a window. The program's texts are in Russian.")
# The libraries the executables link, found by dpkg-shlibdeps; and what no executable links:
# Qt's SQLite driver and SVG plugins, loaded at run time, and the system's certificates, which
# every request to the exchange is checked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, ca-certificates")
# Qt's own texts (standard menus, dialog buttons) in Russian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
