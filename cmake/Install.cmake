# Installation and the Debian package: the programs in bin, the manual, icons, desktop entry and
# AppStream metainfo in share.
include(GNUInstallDirs)

install(TARGETS smsvexlor-cli smsvexlor-modem-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VEXLOR_DESKTOP)
    install(TARGETS smsvexlor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(VEXLOR_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/smsvexlor)
install(FILES "${PROJECT_SOURCE_DIR}/docs/Help SMS Vexlor.html" DESTINATION ${VEXLOR_SHARE_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${VEXLOR_SHARE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-smsvexlor-modem.rules.example DESTINATION ${VEXLOR_SHARE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/smsvexlor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.smsvexlor.SmsVexlor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/smsvexlor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/smsvexlor-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME smsvexlor.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME smsvexlor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "SMS Vexlor developers <smsvexlor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SMS mailings and reception through a GSM modem")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The run-time libraries as Debian 12 names them (libqt6gui6 carries the X11 platform plugin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libsqlite3-0 (>= 3.40), zlib1g (>= 1:1.2.13), libcanberra0, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, qt6-qpa-plugins")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
