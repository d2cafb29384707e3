# tessaly_module(<target> DEF <file.def> RC <file.rc> ENTRY <function>
#                [EXPORTS_HEADER <header>] [IMAGE_FUNCTION <name>] SOURCES ...)
#
# Builds a program module as an object library: its sources plus a
# generated file that carries the module definition (name, description,
# exports) and the resource script with every file it names, and defines
# `const plat::ModuleImage& <IMAGE_FUNCTION>()` (default ProgramImage).
# The description also goes into the ELF section .moddesc, so that it can
# be read from the executable without running it.
set(TESSALY_MODULE_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_module.cmake)

function(tessaly_module target)
  cmake_parse_arguments(M "" "DEF;RC;ENTRY;EXPORTS_HEADER;IMAGE_FUNCTION" "SOURCES" ${ARGN})
  if(NOT M_IMAGE_FUNCTION)
    set(M_IMAGE_FUNCTION ProgramImage)
  endif()
  get_filename_component(rc_dir ${M_RC} DIRECTORY)
  file(GLOB rc_files CONFIGURE_DEPENDS ${rc_dir}/*.bmp ${rc_dir}/*.h)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_image.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDEF=${M_DEF} -DRC=${M_RC} -DENTRY=${M_ENTRY}
            -DEXPORTS_HEADER=${M_EXPORTS_HEADER} -DIMAGE_FUNCTION=${M_IMAGE_FUNCTION}
            -DOUT=${out} -P ${TESSALY_MODULE_GENERATOR}
    DEPENDS ${M_DEF} ${M_RC} ${rc_files} ${TESSALY_MODULE_GENERATOR}
    COMMENT "Building the module image of ${target}")
  add_library(${target} OBJECT ${M_SOURCES} ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_SOURCE_DIR})
endfunction()
