# Wayland's client side: the libraries, the protocol files and the code
# generated from them.
#
# Sets TESSALY_HAVE_WAYLAND when libwayland-client, libxkbcommon (with its
# compose tables), wayland-scanner and the wayland-protocols files are all
# found; then
#   Tessaly::WaylandClient, Tessaly::Xkbcommon    imported targets
#   TESSALY_WAYLAND_PROTOCOLS_DIR                  /usr/share/wayland-protocols
# and
#   tessaly_wayland_protocol(<target> <file.xml> [NEEDS <other.xml> ...])
# generates the client header and the interface code of that protocol file
# and gives them to <target> (the header is included by its file name,
# "<name>-client-protocol.h", <name> the XML file's without ".xml").  NEEDS
# names the protocol files whose interfaces this one's requests or events
# carry (xdg-shell.xml for a protocol that hands out an xdg_popup).  The code of
# each file is generated once, into a static library of its own, however many
# targets ask for it: the interfaces it defines are global symbols, and two
# copies in one program would not link.
find_package(PkgConfig QUIET)
set(TESSALY_HAVE_WAYLAND OFF)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(TESSALY_WL_CLIENT QUIET IMPORTED_TARGET wayland-client)
  pkg_check_modules(TESSALY_XKB QUIET IMPORTED_TARGET xkbcommon)
  pkg_check_modules(TESSALY_WL_PROTOCOLS QUIET wayland-protocols)
  pkg_get_variable(TESSALY_WL_SCANNER_HINT wayland-scanner wayland_scanner)
endif()
find_program(TESSALY_WAYLAND_SCANNER NAMES wayland-scanner HINTS ${TESSALY_WL_SCANNER_HINT})
if(TESSALY_WL_PROTOCOLS_FOUND)
  pkg_get_variable(TESSALY_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
endif()

if(TESSALY_WL_CLIENT_FOUND AND TESSALY_XKB_FOUND AND TESSALY_WAYLAND_SCANNER
   AND TESSALY_WAYLAND_PROTOCOLS_DIR AND EXISTS ${TESSALY_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
  set(TESSALY_HAVE_WAYLAND ON)
  if(NOT TARGET Tessaly::WaylandClient)
    add_library(Tessaly::WaylandClient INTERFACE IMPORTED)
    target_link_libraries(Tessaly::WaylandClient INTERFACE PkgConfig::TESSALY_WL_CLIENT)
    add_library(Tessaly::Xkbcommon INTERFACE IMPORTED)
    target_link_libraries(Tessaly::Xkbcommon INTERFACE PkgConfig::TESSALY_XKB)
  endif()
  message(STATUS "Tessaly: Wayland client, xkbcommon and wayland-protocols ${TESSALY_WL_PROTOCOLS_VERSION} found")
else()
  message(STATUS "Tessaly: Wayland client libraries, wayland-scanner or wayland-protocols not found; no Wayland display")
endif()

function(tessaly_wayland_protocol target xml)
  cmake_parse_arguments(P "" "" "NEEDS" ${ARGN})
  get_filename_component(name ${xml} NAME_WE)
  set(library tessaly_wayland_${name})
  if(NOT TARGET ${library})
    set(dir ${CMAKE_BINARY_DIR}/wayland-protocols)
    set(header ${dir}/${name}-client-protocol.h)
    set(code ${dir}/${name}-protocol.c)
    file(MAKE_DIRECTORY ${dir})
    add_custom_command(
      OUTPUT ${header}
      COMMAND ${TESSALY_WAYLAND_SCANNER} client-header ${xml} ${header}
      DEPENDS ${xml}
      COMMENT "Generating the Wayland client header of ${name}")
    add_custom_command(
      OUTPUT ${code}
      COMMAND ${TESSALY_WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "Generating the Wayland interfaces of ${name}")
    add_library(${library} STATIC ${code} ${header})
    set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${library} PUBLIC ${dir})
    target_link_libraries(${library} PUBLIC Tessaly::WaylandClient)
    foreach(other ${P_NEEDS})
      tessaly_wayland_protocol(${library} ${other})
    endforeach()
  endif()
  target_link_libraries(${target} PUBLIC ${library})
endfunction()
