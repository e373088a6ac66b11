# The Debian package: `cmake --build build --target package` (or `make package`) writes
# korvane_<version>_amd64.deb into the build folder, installing under /usr.

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "korvane")
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password manager for the Linux desktop")
# The long description; CPack puts the summary before it and indents its lines as the control
# file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Korvane keeps logins, passwords and other secrets in encrypted account\n"
    "files, each a tree of groups, folders and records opened with a master\n"
    "password. It copies values to the clipboard and clears it again, types\n"
    "them into the log-on windows of other programs with a global hot key,\n"
    "generates and rates passwords and keeps a dated backup of every save.\n"
    "korvex-cli does the same work from a terminal or a script.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KORVANE_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <maintainers@korvane.example.org>")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Debian ships stripped binaries; debug data stays in the build tree.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KORVANE_HOMEPAGE}")
# The libraries the binaries and the plug-in link come from dpkg-shlibdeps; listed here is what
# it cannot see: the xcb platform plug-in and the JPEG reader (both in libqt6gui6) and the SVG
# reader and icon engine that Qt loads at run time (libqt6svg6), and the desktop tools the file
# associations call. The Qt packages may appear twice, once with shlibdeps' version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6gui6, libqt6svg6, shared-mime-info, desktop-file-utils, xdg-utils")

include(CPack)
