# Install rules, the Debian package and the offline demo server.
# Included at the end of the top-level CMakeLists once the program target exists.

include(GNUInstallDirs)

# The application's id names its menu entry, metainfo and themed icon; the icon
# files in packaging/icons keep their first name and are renamed on install.
set(PAGORA_APP_ID "org.example.pagora")
set(pagora_icon_source ${PROJECT_SOURCE_DIR}/packaging/icons/org.example.Pagora)
set(PAGORA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS pagora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The terminal program beside the window's, in the same package.
if(TARGET pagora-cli)
  install(TARGETS pagora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PAGORA_PACKAGING_DIR}/${PAGORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PAGORA_PACKAGING_DIR}/${PAGORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pagora_icon_source}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PAGORA_APP_ID}.svg)
foreach(size 48 128 256)
  install(FILES ${pagora_icon_source}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PAGORA_APP_ID}.png)
endforeach()

# The licence with the notices of the libraries the program is built with, in
# Debian's machine-readable format (the Debian package's copyright file).
install(FILES ${PAGORA_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page and the package's changelog, compressed as Debian wants them:
# gzip -9 without the name and time stamp, so the package is reproducible.
set(PAGORA_DEBIAN_REVISION 1)
set(PAGORA_PACKAGE_VERSION ${PROJECT_VERSION}-${PAGORA_DEBIAN_REVISION})
set(pagora_doc_dir ${PROJECT_BINARY_DIR}/packaging)
set(pagora_manual_pages pagora.1)
if(TARGET pagora-cli)
  list(APPEND pagora_manual_pages pagora-cli.1)
endif()
foreach(page ${pagora_manual_pages})
  configure_file(${PAGORA_PACKAGING_DIR}/${page} ${pagora_doc_dir}/${page} @ONLY)
endforeach()
configure_file(${PAGORA_PACKAGING_DIR}/changelog ${pagora_doc_dir}/changelog.Debian COPYONLY)
foreach(doc ${pagora_manual_pages} changelog.Debian)
  add_custom_command(OUTPUT ${pagora_doc_dir}/${doc}.gz
                     COMMAND gzip -9nkf ${doc}
                     WORKING_DIRECTORY ${pagora_doc_dir}
                     DEPENDS ${pagora_doc_dir}/${doc} VERBATIM)
endforeach()
list(TRANSFORM pagora_manual_pages APPEND .gz OUTPUT_VARIABLE pagora_manual_pages_gz)
list(TRANSFORM pagora_manual_pages_gz PREPEND ${pagora_doc_dir}/)
add_custom_target(pagora-docs ALL
                  DEPENDS ${pagora_manual_pages_gz} ${pagora_doc_dir}/changelog.Debian.gz)
install(FILES ${pagora_manual_pages_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pagora_doc_dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PAGORA_PACKAGING_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pagora)

# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "pagora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pagora developers")
set(CPACK_PACKAGE_CONTACT "The Pagora developers <pagora@example.org>")
# The synopsis must not start with the package's name (lintian).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save an online flipbook as one PDF")
set(CPACK_PACKAGE_DESCRIPTION
    "Pagora fetches the page images of an online flipbook, a book or magazine\n"
    "published as a series of page images, and writes them into one PDF file,\n"
    "one image per page.\n"
    "\n"
    "The package holds the program with its window, pagora, and pagora-cli,\n"
    "which saves many books in one go from a terminal or a script, without a\n"
    "display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision makes the package non-native, as a program packaged from
# its own releases is: the Debian changelog is then changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PAGORA_DEBIAN_REVISION})
# Download tools are filed under "web" (wget, curl), not "net".
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Library dependencies come from dpkg-shlibdeps; what the program needs at run
# time without linking it is listed here: the X11 platform plugin of Qt, Qt's
# image plugins (WebP covers), Qt's translations (the message box's button in
# the system's language), a CJK font for the Chinese captions and xdg-open for
# the catalogue page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, fonts-wqy-microhei, xdg-utils")
include(CPack)

option(PAGORA_BUILD_DEMO "Build the offline demo's web server" ON)
if(PAGORA_BUILD_DEMO)
  add_subdirectory(${PROJECT_SOURCE_DIR}/demo ${PROJECT_BINARY_DIR}/demo)
endif()

if(PAGORA_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
