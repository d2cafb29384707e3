# What an installation holds, and the Debian package made from it.
#
#   bin/tessaly                          the program
#   libexec/tessaly/ssquil.ssv           the sample demo module (demo/CMakeLists.txt);
#                                        drive C: by default (platform/src/kernel/environment.cpp)
#   libexec/tessaly/saver_tessaly        the saver as a screen locker's saver module
#   share/man/man1/tessaly.1.gz          the manual
#   share/applications/tessaly-settings.desktop   the options, for the desktop's menus
#   share/icons/hicolor/{32x32,64x64}/apps/tessaly.png   their icon, the program's
#                                        letter logo (dist/make_icons.py)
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
foreach(size 32 64)
  install(FILES ${TESSALY_DIST}/tessaly-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tessaly.png)
endforeach()

# --- The Debian package -----------------------------------------------------
set(TESSALY_PACKAGE_CONTACT "Tessaly developers <tessaly@localhost>" CACHE STRING
    "The Maintainer of the Debian package")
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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (SDL2, FreeType, libpng, fontconfig) come from the
# executables themselves, as dpkg-shlibdeps reads them; the fonts and
# fontconfig's configuration are files the program opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xfonts-100dpi, fontconfig")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
