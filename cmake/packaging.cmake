# The Debian package of the installed layout: cpack -G DEB in a build folder
# (scripts/package.sh builds one and checks it with lintian).
set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_CONTACT "${TESSARY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture, annotation, pins, GIF recording, OCR and AI for X11")
# The long description only: cpack puts the summary above it as the
# synopsis line and indents each line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tessary lives in the system tray of an X11 desktop. It captures a region,
a window or the whole screen through a full-screen overlay, annotates and
pins captures, keeps a searchable history, records GIFs (with gifski and a
trim step), stitches scrolling content, reads text with a local Tesseract
engine or an AI service, chats with AI models that may use its tools, and
serves those tools to AI clients over MCP through tessary-mcp.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them, and what
# they load or run without linking it: Qt's X11 platform, SQLite and SVG
# plugins, the OCR languages, the keyring that holds the secrets' key, and
# xdg-mime for the image-viewer registration.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6svg6, tesseract-ocr-eng, tesseract-ocr-chi-sim")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gnome-keyring, xdg-utils, desktop-file-utils, fonts-noto-cjk, qt6-image-formats-plugins")
# gifski is not distributed with Tessary: the package leaves out the copy a
# build fetched for its own use (an install from the build keeps it).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/packagenogifski.cmake)
include(CPack)
