# Checks the Windows resource script of rsneuron.exe: its text carries the project's version, and
# the cross resource compiler turns it into an object, whose resources, read back, are the icon,
# the manifest and a version record with exactly the two version strings.
#   cmake -DWINDRES=... -DPREPROCESSOR=<a C compiler> -DRC=<configured .rc> -DVERSION=<x.y.z.w>
#         -DWORK_DIR=<scratch folder> -P windows_resources.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var WINDRES PREPROCESSOR RC VERSION WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(failures "")

# The version in both spellings the record uses, padded to four numbers.
string(REPLACE "." ";" parts "${VERSION}")
list(LENGTH parts count)
while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
endwhile()
list(JOIN parts "." dots)
list(JOIN parts "," commas)
list(JOIN parts ", " commas_spaced)
string(REPLACE "." "\\." dots_re "${dots}")

# 1. The configured text.
file(READ "${RC}" text)
foreach(key FILEVERSION PRODUCTVERSION)
    if(NOT text MATCHES "\n${key}[ \t]+${commas}[ \t\r]*\n")
        list(APPEND failures "the script's ${key} is not ${commas}")
    endif()
endforeach()
foreach(name FileVersion ProductVersion)
    if(NOT text MATCHES "VALUE \"${name}\", \"${dots_re}\"")
        list(APPEND failures "the script's string ${name} is not \"${dots}\"")
    endif()
endforeach()

# 2. Compiled to an object of the Windows target.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(windres "${WINDRES}" "--preprocessor=${PREPROCESSOR}" --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED)
execute_process(COMMAND ${windres} -i "${RC}" -o "${WORK_DIR}/rsneuron_rc.o"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres cannot compile ${RC} to an object:\n${errors}")
endif()
file(SIZE "${WORK_DIR}/rsneuron_rc.o" object_size)
if(object_size EQUAL 0)
    list(APPEND failures "the object is empty")
endif()

# 3. Compiled to a binary resource file and read back as text: what the executable will hold.
execute_process(COMMAND ${windres} -i "${RC}" -O res -o "${WORK_DIR}/rsneuron.res"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres cannot compile ${RC} to a .res file:\n${errors}")
endif()
execute_process(COMMAND "${WINDRES}" -i "${WORK_DIR}/rsneuron.res" -O rc -o "${WORK_DIR}/readback.rc"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "windres cannot read back ${WORK_DIR}/rsneuron.res:\n${errors}")
endif()
file(READ "${WORK_DIR}/readback.rc" back)

# The version record: numbers, one US English string table (code page 1252) with just the two
# versions, and the matching translation entry.
foreach(key FILEVERSION PRODUCTVERSION)
    if(NOT back MATCHES "\n ${key} ${commas_spaced}\n")
        list(APPEND failures "the compiled ${key} is not ${commas}")
    endif()
endforeach()
string(REGEX MATCH "BLOCK \"StringFileInfo\"(.*)BLOCK \"VarFileInfo\"" string_info "${back}")
string(REGEX MATCHALL "BLOCK \"[0-9A-Fa-f]+\"" tables "${string_info}")
if(NOT tables STREQUAL "BLOCK \"040904E4\"")
    list(APPEND failures "the string tables are [${tables}], not the one table 040904E4")
endif()
string(REGEX MATCHALL "VALUE \"[A-Za-z]+\", \"[^\"]*\"" values "${string_info}")
set(wanted "VALUE \"FileVersion\", \"${dots}\"" "VALUE \"ProductVersion\", \"${dots}\"")
if(NOT values STREQUAL wanted)
    list(APPEND failures "the strings are [${values}], not just FileVersion and ProductVersion ${dots}")
endif()
if(NOT back MATCHES "VALUE \"Translation\", 0x409, 1252\n")
    list(APPEND failures "no translation entry 0x409, 1252")
endif()

# The icon group MAINICON with its four images, and manifest resource 1.
if(NOT back MATCHES "\"MAINICON\" 14 [^\n]*\nBEGIN\n[ \t]*0, 1, 4,")
    list(APPEND failures "no icon group MAINICON with four images")
endif()
string(REGEX MATCH "\n1 24 /\\* RT_MANIFEST \\*/[^\n]*\nBEGIN\n(.*)\nEND" manifest "${back}")
if(manifest STREQUAL "")
    list(APPEND failures "no manifest resource 1")
endif()
foreach(fragment "level=\"\"asInvoker\"\" uiAccess=\"\"false\"\""
                 "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""
                 ">True/PM</dpiAware>")
    string(FIND "${manifest}" "${fragment}" at)
    if(at EQUAL -1)
        list(APPEND failures "the manifest lacks ${fragment}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "Windows resources of ${RC}:\n  ${report}")
endif()
message(STATUS "Windows resources of ${RC}: version ${dots}, icon, manifest: all as expected")
