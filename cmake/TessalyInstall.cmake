# What an installation holds, and the Debian package made from it.
#
#   bin/tessaly                          the program
#   libexec/tessaly/ssquil.ssv           the sample demo module (demo/CMakeLists.txt);
#                                        drive C: by default (platform/src/kernel/environment.cpp)
#   libexec/tessaly/saver_tessaly        the saver as a screen locker's saver module
#   share/tessaly/control.hlp            the help file (dist/control.hlp)
#   share/man/man1/tessaly.1.gz          the manual
#   share/applications/tessaly-settings.desktop   the options, for the desktop's menus
#   etc/xdg/autostart/tessaly-service.desktop   the screen-saver service, started with
#                                        the session (/etc/xdg/autostart under /usr)
#   lib/systemd/user/tessaly.service     the same as a systemd user unit
#   share/icons/hicolor/NxN/apps/tessaly.png   their icon, the program's letter logo
#                                        at 16 to 256 px, and scalable/apps/tessaly.svg
#                                        (dist/make_icons.py)
#   share/metainfo/ID.metainfo.xml       the software centres' entry (AppStream)
#   share/doc/tessaly/copyright          the licence, in Debian's machine-readable form
#   share/doc/tessaly/changelog.Debian.gz   the package's changelog, from the version
#
#   cmake --install build --prefix P     then P/bin/tessaly /s
#   (cd build && cpack -G DEB)           build/tessaly_<version>_<arch>.deb
include(GNUInstallDirs)

install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- The lockers' saver interface ------------------------------------------
# A screen locker starts its saver module by a path of its own choosing and
# with no words: saver_tessaly, in the folder of modules, is tessaly under
# that name (a relative link, so the installation can move as a whole).
file(RELATIVE_PATH TESSALY_BIN_FROM_MODULE_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tessaly
     ${CMAKE_INSTALL_FULL_BINDIR}/tessaly)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ${TESSALY_BIN_FROM_MODULE_DIR} ${CMAKE_BINARY_DIR}/install/saver_tessaly SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/saver_tessaly DESTINATION ${TESSALY_MODULE_DIR})

# --- The manual, the desktop entry, the icon ------------------------------
set(TESSALY_DIST ${CMAKE_SOURCE_DIR}/dist)
set(TESSALY_MANUAL ${CMAKE_BINARY_DIR}/install/tessaly.1)
configure_file(${TESSALY_DIST}/tessaly.1.in ${TESSALY_MANUAL} @ONLY)   # the version
find_program(TESSALY_GZIP gzip)
if(TESSALY_GZIP)
  # Compressed as Debian's manuals are: best, without name or time stamp.
  add_custom_command(OUTPUT ${TESSALY_MANUAL}.gz
    COMMAND ${TESSALY_GZIP} -9nc ${TESSALY_MANUAL} > ${TESSALY_MANUAL}.gz
    DEPENDS ${TESSALY_MANUAL}
    COMMENT "Compressing the manual")
  add_custom_target(tessaly_manual ALL DEPENDS ${TESSALY_MANUAL}.gz)
  install(FILES ${TESSALY_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  add_custom_target(tessaly_manual)
  install(FILES ${TESSALY_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${TESSALY_DIST}/tessaly-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The help file the change-password dialog opens, among the installation's
# own files; in the build folder, beside the program, where the help engine
# looks when there is no installation around it.
configure_file(${TESSALY_DIST}/control.hlp ${CMAKE_BINARY_DIR}/control.hlp COPYONLY)
install(FILES ${TESSALY_DIST}/control.hlp DESTINATION ${TESSALY_DATA_DIR})
set(TESSALY_ICON_SIZES 16 24 32 48 64 128 256)
foreach(size ${TESSALY_ICON_SIZES})
  install(FILES ${TESSALY_DIST}/icons/tessaly-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tessaly.png)
endforeach()
install(FILES ${TESSALY_DIST}/icons/tessaly.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The software centres' entry.  Its id is reverse-DNS, as AppStream asks;
# until the project has a domain of its own the default is in the reserved
# .invalid domain, and a distribution sets its own.
set(TESSALY_APPSTREAM_ID "invalid.tessaly.tessaly" CACHE STRING "The AppStream id of the package's entry")
string(TIMESTAMP TESSALY_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${TESSALY_DIST}/tessaly.metainfo.xml
               ${CMAKE_BINARY_DIR}/install/${TESSALY_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${TESSALY_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- The Debian package -----------------------------------------------------
# The maintainer's address is the packager's to set; the default is in the
# reserved .invalid domain, so that it names no one's mailbox by accident.
set(TESSALY_PACKAGE_CONTACT "Tessaly developers <maintainers@tessaly.invalid>" CACHE STRING
    "The Maintainer of the Debian package")
# A build folder configured before kept the old default, which lintian refuses.
if(TESSALY_PACKAGE_CONTACT STREQUAL "Tessaly developers <tessaly@localhost>")
  set_property(CACHE TESSALY_PACKAGE_CONTACT PROPERTY VALUE "Tessaly developers <maintainers@tessaly.invalid>")
endif()
# The package's own revision of the program's version: 1.0.0-1.
set(TESSALY_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")
set(TESSALY_DEB_VERSION ${PROJECT_VERSION}-${TESSALY_PACKAGE_RELEASE})

# The licence and the changelog, where Debian looks for them.  The
# changelog's date is the build's (SOURCE_DATE_EPOCH, when set, makes it
# reproducible).
set(TESSALY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tessaly)
configure_file(${TESSALY_DIST}/copyright ${CMAKE_BINARY_DIR}/install/copyright @ONLY)
string(TIMESTAMP TESSALY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(TESSALY_CHANGELOG ${CMAKE_BINARY_DIR}/install/changelog.Debian)
configure_file(${TESSALY_DIST}/changelog.Debian.in ${TESSALY_CHANGELOG} @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/copyright DESTINATION ${TESSALY_DOC_DIR})
if(TESSALY_GZIP)
  add_custom_command(OUTPUT ${TESSALY_CHANGELOG}.gz
    COMMAND ${TESSALY_GZIP} -9nc ${TESSALY_CHANGELOG} > ${TESSALY_CHANGELOG}.gz
    DEPENDS ${TESSALY_CHANGELOG}
    COMMENT "Compressing the changelog")
  add_custom_target(tessaly_changelog ALL DEPENDS ${TESSALY_CHANGELOG}.gz)
  install(FILES ${TESSALY_CHANGELOG}.gz DESTINATION ${TESSALY_DOC_DIR})
else()
  install(FILES ${TESSALY_CHANGELOG} DESTINATION ${TESSALY_DOC_DIR})
endif()
# A stripped installation (CPack's) also loses the compiler's version notes,
# as Debian's own packaging tools strip them.  The module is installed by
# demo/CMakeLists.txt, which comes before this file.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program \"${CMAKE_INSTALL_BINDIR}/tessaly\" \"${TESSALY_MODULE_DIR}/ssquil.ssv\")
        set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
        if(EXISTS \"\${file}\")
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\")
        endif()
      endforeach()
    endif()")
endif()
# --- The screen-saver service: started with the session --------------------
# The XDG autostart entry (etc/xdg/autostart: /etc/xdg/autostart for the
# prefix /usr, as GNUInstallDirs places /usr's configuration) and the
# systemd user unit (lib/systemd/user), whose ExecStart names the installed
# program.  Both are placed when installing, from the prefix installed to,
# so that CPack's /usr and `cmake --install --prefix` each get theirs.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tessaly_autostart \"/etc/xdg/autostart\")
  else()
    set(tessaly_autostart \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart\")
  endif()
  file(INSTALL \"${TESSALY_DIST}/tessaly-service.desktop\" DESTINATION \"\${tessaly_autostart}\")
  set(TESSALY_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  # A folder of this install's own: installs to other prefixes may run at
  # once (the tests' do), and each unit names its own program.
  string(RANDOM LENGTH 12 tessaly_unit_dir)
  set(tessaly_unit_dir \"${CMAKE_BINARY_DIR}/install/unit-\${tessaly_unit_dir}\")
  configure_file(\"${TESSALY_DIST}/tessaly.service.in\" \"\${tessaly_unit_dir}/tessaly.service\" @ONLY)
  file(INSTALL \"\${tessaly_unit_dir}/tessaly.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  file(REMOVE_RECURSE \"\${tessaly_unit_dir}\")")

# What lintian is told to accept, each with its reason (dist/lintian-overrides).
install(FILES ${TESSALY_DIST}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tessaly)

set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "Tessaly developers")
set(CPACK_PACKAGE_CONTACT ${TESSALY_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of the 16-bit desktop era")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaly covers the screen, starts its sample demo module of coloured tiles and\n"
    "ends on a key, a click or a move of the mouse, behind a password when asked to.\n"
    "It is a program of the 16-bit desktop era, run on a stand-in for the old\n"
    "desktop system: a real window through SDL2, or a headless screen for scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TESSALY_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (SDL2, FreeType, libpng, fontconfig) come from the
# executables themselves, as dpkg-shlibdeps reads them; the fonts and
# fontconfig's configuration are files the program opens.  The look of the
# old screens is the bitmap Helvetica and Courier of xfonts-100dpi, which
# apt installs as a recommendation; Debian keeps X font packages out of
# Depends, so the one font package depended on is DejaVu's, whose faces,
# drawn without smoothing, stand in for every text when those are missing
# (platform/src/gdi/font.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-100dpi")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The autostart entry lies in /etc: a file the administrator may edit (or
# empty, to keep the service from starting), which an upgrade keeps.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TESSALY_DIST}/conffiles)
include(CPack)
