# The Debian package: `cpack -G DEB` in a build directory makes
# vobix-viewer_<version>_<arch>.deb of what `cmake --install` installs,
# below /usr and stripped, with the library packages it needs found by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME "vobix-viewer")
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_CONTACT "Tarnwick Team <support@tarnwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the notes drawn on a handheld with Vobix!")
set(CPACK_PACKAGE_DESCRIPTION
    "Vobix! Viewer shows the notes drawn on a Palm OS handheld with the Vobix!\n"
    "note application, from the files a HotSync copied to the computer or from a\n"
    "copy of such a file. It saves a note as a Windows bitmap, copies it to the\n"
    "clipboard and prints it. vobix-export loads the same files from the command\n"
    "line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.tarnwick.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's platform plugins, which no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# On a Wayland desktop Qt shows the window through its Wayland plugin, which
# comes in a package of its own; without it the viewer falls back to X11
# (XWayland) where there is one, and says what to install where there is not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
