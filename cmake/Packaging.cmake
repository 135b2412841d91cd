# Where an installed Orvanta lives on a Linux desktop, and the Debian package made from it.
# Launcher, icons and metainfo share one reverse-DNS id so that the desktop can tie the
# running window, the menu entry and the software centre's page together.
include(GNUInstallDirs)

set(ORVANTA_DESKTOP_ID "io.github.orvanta.Orvanta")
set(ORVANTA_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/data")

install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${ORVANTA_DATA_DIR}/${ORVANTA_DESKTOP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${ORVANTA_DATA_DIR}/${ORVANTA_DESKTOP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/orvanta.png"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME "${ORVANTA_DESKTOP_ID}.png")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/resources/orvanta.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME "${ORVANTA_DESKTOP_ID}.svg")

set(CPACK_PACKAGE_NAME "orvanta")
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_CONTACT "Orvanta developers <orvanta@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "orvanta")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Debug information stays in the build; a user's package only needs the program.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "JPEG header viewer around jhead\n"
    " Orvanta shows the header report that jhead makes of a JPEG file as one text that can\n"
    " be copied whole, beside a preview of the picture, and steps through the JPEG files\n"
    " of a folder.")
# jhead is run as a program, so no library link reveals it; the libraries are named here too so
# the package is right even where dpkg-shlibdeps is not at hand. libseccomp2 is the launcher's,
# which confines jhead (libexec/orvanta/orvanta-confine).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "jhead, libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6dbus6 (>= 6.4), \
libqt6core6 (>= 6.4), libjpeg62-turbo, libseccomp2, libwayland-client0, libxcb1")
# Qt's Wayland plugin lets the windows run natively in a Wayland session (GNOME's and Plasma's
# default), drawn at the output's scale; without it they run through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")

include(CPack)
