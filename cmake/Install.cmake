# Installation and the Debian package: the programs in bin, their manual pages, the manual, icons,
# desktop entry and AppStream metainfo in share.
include(GNUInstallDirs)

install(TARGETS smsvexlor-cli smsvexlor-modem-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VEXLOR_DESKTOP)
    install(TARGETS smsvexlor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(VEXLOR_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/smsvexlor)
# The manual with its pictures, the copyright and the Debian changelog in the package's documentation
# folder, where the installed program looks for the manual.
set(VEXLOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/smsvexlor)
install(FILES "${PROJECT_SOURCE_DIR}/docs/Help SMS Vexlor.html" ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${VEXLOR_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${VEXLOR_DOC_DIR})
# Debian wants the changelog and the manual pages compressed at the highest level and without a time
# stamp, so that the same sources give the same package.
find_program(VEXLOR_GZIP gzip REQUIRED)
function(vexlor_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(plain ${PROJECT_BINARY_DIR}/packaging/${name})
    add_custom_command(OUTPUT ${plain}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
        COMMAND ${VEXLOR_GZIP} -9nf ${plain}
        DEPENDS ${source} VERBATIM)
    string(MAKE_C_IDENTIFIER ${name} target)
    add_custom_target(vexlor_gzip_${target} ALL DEPENDS ${plain}.gz)
    install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()
vexlor_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian ${VEXLOR_DOC_DIR})
set(vexlor_manual_pages smsvexlor-cli.1 smsvexlor-modem-sim.1)
if(VEXLOR_DESKTOP)
    list(APPEND vexlor_manual_pages smsvexlor.1)
endif()
foreach(page ${vexlor_manual_pages})
    vexlor_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-smsvexlor-modem.rules.example DESTINATION ${VEXLOR_SHARE_DIR})
# Loaded on demand by bash-completion from its folder of completions.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/smsvexlor-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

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
# The Debian revision: the package is not native, its changelog is changelog.Debian.gz, whose top entry
# must name this version and revision.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "SMS Vexlor developers <smsvexlor@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SMS mailings and reception through a GSM modem")
# The long description; CPack puts the summary above it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "SMS Vexlor sends personalised SMS mailings to stored lists of phone numbers and
receives SMS through a GSM modem on a serial port, speaking AT commands in PDU
mode, with delivery reports and journals of everything sent and received. Up to
twenty copies of the program can share one database.

The package holds the desktop program (in Russian), the command line program
smsvexlor-cli for the same work from scripts, and a simulated modem for trying
the program without one.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The run-time libraries as Debian 12 names them (libqt6gui6 carries the X11 platform plugin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6charts6 (>= 6.4), libsqlite3-0 (>= 3.40), zlib1g (>= 1:1.2.13), libcanberra0, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, qt6-qpa-plugins")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped programs, and the modes Debian expects whatever the umask of the one who builds.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
