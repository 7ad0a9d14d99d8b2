# Installing Vellora and packaging it: on Linux a Debian package (scripts/package), on Windows an
# NSIS installer (docs/windows.md). The program itself is installed by src/app.
include(GNUInstallDirs)

set(VELLORA_APP_ID app.vellora.Vellora)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

if(UNIX AND NOT APPLE)
  # The desktop entry also makes Vellora the handler of "vellora:" links.
  install(FILES ${packaging}/linux/${VELLORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging}/linux/${VELLORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${packaging}/icons/hicolor/${size}x${size}/apps/${VELLORA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${packaging}/icons/vellora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${VELLORA_APP_ID}.svg)

  # Debian's documentation files: the copyright summary, the attribution and a compressed changelog.
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/vellora)
  install(FILES ${packaging}/linux/copyright ${PROJECT_SOURCE_DIR}/ATTRIBUTION.md DESTINATION ${docdir})
  install(FILES ${packaging}/linux/lintian/vellora DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
  # The changelog and the manual page, compressed without a timestamp.
  find_program(GZIP_PROGRAM gzip)
  if(GZIP_PROGRAM)
    set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
    set(manpage_gz ${CMAKE_CURRENT_BINARY_DIR}/vellora.1.gz)
    add_custom_command(OUTPUT ${changelog_gz}
                       COMMAND ${GZIP_PROGRAM} -9nc ${packaging}/linux/changelog > ${changelog_gz}
                       DEPENDS ${packaging}/linux/changelog VERBATIM)
    add_custom_command(OUTPUT ${manpage_gz}
                       COMMAND ${GZIP_PROGRAM} -9nc ${packaging}/linux/vellora.1 > ${manpage_gz}
                       DEPENDS ${packaging}/linux/vellora.1 VERBATIM)
    add_custom_target(vellora_package_docs ALL DEPENDS ${changelog_gz} ${manpage_gz})
    install(FILES ${changelog_gz} DESTINATION ${docdir})
    install(FILES ${manpage_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VENDOR "The Vellora developers")
set(CPACK_PACKAGE_CONTACT "The Vellora developers <dev@vellora.app>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "earthquakes on a 3D globe at their true depth")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vellora.app/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vellora)

# Debian: the shared-library dependencies are computed by dpkg-shlibdeps; the QML modules the
# window imports at run time are invisible to it and are named here.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtqml, qt6-qpa-plugins, libqt6svg6, fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellora shows the world's earthquakes on an interactive globe, each event
drawn at its true position below the surface: live USGS feeds merged with
EMSC, any period back to 1970, day-by-day playback, a globe that unrolls into
a flat map, plate boundaries and links that open an exact view.")

if(WIN32)
  # The installer registers "vellora:" links for the user and removes them again.
  set(CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_MUI_ICON ${packaging}/windows/vellora.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\vellora.exe)
  set(CPACK_NSIS_DISPLAY_NAME Vellora)
  set(CPACK_NSIS_CREATE_ICONS_EXTRA "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Vellora.lnk' '$INSTDIR\\\\bin\\\\vellora.exe'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Vellora.lnk'")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
    WriteRegStr HKCU 'Software\\\\Classes\\\\vellora' '' 'URL:Vellora link'
    WriteRegStr HKCU 'Software\\\\Classes\\\\vellora' 'URL Protocol' ''
    WriteRegStr HKCU 'Software\\\\Classes\\\\vellora\\\\DefaultIcon' '' '$INSTDIR\\\\bin\\\\vellora.exe,0'
    WriteRegStr HKCU 'Software\\\\Classes\\\\vellora\\\\shell\\\\open\\\\command' '' '\\\"$INSTDIR\\\\bin\\\\vellora.exe\\\" \\\"%1\\\"'")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "DeleteRegKey HKCU 'Software\\\\Classes\\\\vellora'")
elseif(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
