# The Debian package made from the install rules: `cpack -G DEB` in a release build folder (scripts/package).
file(READ ${PROJECT_SOURCE_DIR}/config/support-mailbox.txt support_mailbox)
string(STRIP "${support_mailbox}" support_mailbox)

set(CPACK_PACKAGE_NAME quorvella)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AI-generated stock footage metadata")
set(CPACK_PACKAGE_DESCRIPTION
    "Writes stock-footage metadata (title, description, keywords, location) for video clips with a vision model.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvella <${support_mailbox}>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The video tools run as child processes, so the binary's libraries do not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, libimage-exiftool-perl")

include(CPack)
