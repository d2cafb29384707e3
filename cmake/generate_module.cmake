# Writes the module image source: see TessalyModule.cmake.
# Inputs: DEF, RC, ENTRY, EXPORTS_HEADER, IMAGE_FUNCTION, OUT.

function(c_string_literal text outvar)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\n" "\\n\"\n\"" text "${text}")
  set(${outvar} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(bytes_of file outvar)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" hex "${hex}")
  set(${outvar} "${hex}" PARENT_SCOPE)
endfunction()

# --- The module definition --------------------------------------------------
file(STRINGS ${DEF} def_lines)
set(mod_name "")
set(mod_desc "")
set(exports "")
set(in_exports OFF)
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^;")
    continue()
  endif()
  if(line MATCHES "^NAME[ \t]+([A-Za-z0-9_]+)")
    set(mod_name ${CMAKE_MATCH_1})
    set(in_exports OFF)
  elseif(line MATCHES "^DESCRIPTION[ \t]+'([^']*)'")
    set(mod_desc "${CMAKE_MATCH_1}")
    set(in_exports OFF)
  elseif(line MATCHES "^EXPORTS")
    set(in_exports ON)
  elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)")
    list(APPEND exports "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[A-Z]+")
    set(in_exports OFF)
  endif()
endforeach()

# --- The resource script and the files it names -----------------------------
file(READ ${RC} rc_text)
get_filename_component(rc_dir ${RC} DIRECTORY)
# BITMAP may be followed by memory options (DISCARDABLE ...) before the file name.
string(REGEX MATCHALL "BITMAP([ \t]+[A-Za-z]+)*[ \t]+\"[^\"]+\"" file_refs "${rc_text}")
# Headers the script includes ("resource.h") go with it, as its bitmaps do.
string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" header_refs "${rc_text}")
list(APPEND file_refs ${header_refs})
set(files_code "")
set(files_table "")
set(index 0)
foreach(ref IN LISTS file_refs)
  string(REGEX REPLACE "^.*\"([^\"]+)\"$" "\\1" fname "${ref}")
  if(EXISTS ${rc_dir}/${fname})
    bytes_of(${rc_dir}/${fname} bytes)
    string(APPEND files_code "static const unsigned char kFile${index}[] = {\n${bytes}\n};\n")
    string(APPEND files_table "    {\"${fname}\", kFile${index}, sizeof kFile${index}},\n")
    math(EXPR index "${index} + 1")
  endif()
endforeach()
if(index EQUAL 0)
  set(files_table "    {nullptr, nullptr, 0},\n")
endif()

set(exports_table "")
foreach(e IN LISTS exports)
  string(REPLACE ":" ";" parts "${e}")
  list(GET parts 0 ename)
  list(GET parts 1 eord)
  string(APPEND exports_table "    {\"${ename}\", ${eord}, reinterpret_cast<GENERICPROC>(&${ename})},\n")
endforeach()
if(exports_table STREQUAL "")
  set(exports_table "    {nullptr, 0, nullptr},\n")
endif()

c_string_literal("${rc_text}" rc_literal)
set(include_line "")
if(EXPORTS_HEADER)
  set(include_line "#include \"${EXPORTS_HEADER}\"")
endif()

file(WRITE ${OUT}.tmp "// Generated from ${DEF} and ${RC}; do not edit.
#include \"system16.h\"
#include \"tessaly/module_image.h\"
${include_line}

INT PASCAL ${ENTRY}(HINSTANCE, HINSTANCE, LPSTR, INT);

namespace {
// The description, where tools can read it from the file: readelf -p .moddesc
__attribute__((section(\".moddesc\"), used))
const char kDescription[] = \"${mod_desc}\";

const char kScript[] = ${rc_literal};
${files_code}
const plat::ModuleFile kFiles[] = {
${files_table}};
const plat::ModuleExport kExports[] = {
${exports_table}};
}  // namespace

namespace plat {
const ModuleImage& ${IMAGE_FUNCTION}() {
    static const ModuleImage image = {
        \"${mod_name}\", kDescription, &${ENTRY}, kScript,
        kFiles[0].name ? kFiles : nullptr, kFiles[0].name ? sizeof kFiles / sizeof kFiles[0] : 0,
        kExports[0].name ? kExports : nullptr, kExports[0].name ? sizeof kExports / sizeof kExports[0] : 0,
    };
    return image;
}
}  // namespace plat
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
