# What `cpack -G DEB` needs to make the Debian package `mirvex`: the
# package's control fields, its documents, and the libraries it depends on,
# which dpkg-shlibdeps reads from the programs themselves (Qt 6's runtime
# libraries among them). tools/build-deb.sh makes it from a Release build.
include(GNUInstallDirs)

set(MIRVEX_PACKAGE_MAINTAINER "The Mirvex developers <developers@mirvex.org>" CACHE STRING
    "The Debian package's Maintainer field: a name and an e-mail address")

# The documents Debian's policy asks of every package: the copyright and
# the changelog (compressed, as a native package's), in its own folder.
set(_doc_folder ${CMAKE_INSTALL_DATADIR}/doc/mirvex)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${_doc_folder} RENAME copyright)
set(_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
string(TIMESTAMP _packaged_at "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${_changelog}
    "mirvex (${PROJECT_VERSION}) stable; urgency=medium\n\n"
    "  * Mirvex ${PROJECT_VERSION}.\n\n"
    " -- ${MIRVEX_PACKAGE_MAINTAINER}  ${_packaged_at}\n")
add_custom_command(
    OUTPUT ${_changelog}.gz
    COMMAND gzip -9nkf ${_changelog}
    DEPENDS ${_changelog}
    COMMENT "Compressing the package's changelog")
add_custom_target(mirvex_changelog ALL DEPENDS ${_changelog}.gz)
install(FILES ${_changelog}.gz DESTINATION ${_doc_folder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirvex)
set(CPACK_PACKAGE_VENDOR "The Mirvex developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare and synchronise two files or two folders")
set(CPACK_PACKAGE_DESCRIPTION
    "Mirvex compares two files, or two folders, by last-write date or by size,\n"
    "and copies the winning file (the newer or larger one, or the older or\n"
    "smaller one) over the other, reporting every step in Simplified Chinese.\n"
    "A copy goes through a temporary file and a rename, a replaced file goes\n"
    "to the trash, and the last run can be undone.\n"
    "\n"
    "The package holds the Qt window, mirvex, and the command-line front end,\n"
    "mirvex-cli.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT ${MIRVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MIRVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so no library names them: the
# window cannot open without them. The Chinese texts want CJK fonts, and
# Qt's own dialogs its Chinese translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-arphic-uming, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
if(MIRVEX_WEB_PAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MIRVEX_WEB_PAGE})
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
