# Installs the project the way a user does and checks every file it puts down, in one of two modes:
#   MODE=install  cmake --install into a fresh prefix
#   MODE=deb      cpack -G DEB, then the package's fields and its unpacked /usr
#   cmake -DMODE=... -DBUILD_DIR=... -DCONFIG=... -DWORK_DIR=... -DAPP_ID=... -DVERSION=...
#         -DICON_SIZES=16,32,... -DDOC_DIR=share/doc/<name> -DSIM_QT_DIR=libexec/<name>
#         -DSVG_MODULE_DIR=lib/<name> -DSVG_MODULE_FROM_BIN=../lib/<name>
#         [-DCPACK=... -DDPKG_DEB=...] -P install_layout.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var MODE BUILD_DIR WORK_DIR APP_ID VERSION ICON_SIZES DOC_DIR SIM_QT_DIR SVG_MODULE_DIR
            SVG_MODULE_FROM_BIN)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
set(failures "")
string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")

# Every file, relative to the prefix, and nothing else.
set(expected
    bin/rsneuron
    bin/rsneuron-sim
    ${SIM_QT_DIR}/rsneuron-sim-qt
    ${SVG_MODULE_DIR}/rsneuron-svg.so
    share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml
    share/mime/packages/${APP_ID}.xml
    share/icons/hicolor/scalable/apps/${APP_ID}.svg
    ${DOC_DIR}/LICENSE)
foreach(size IN LISTS ICON_SIZES)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(install_config "")
set(cpack_config "")
if(CONFIG)
    set(install_config --config "${CONFIG}")
    set(cpack_config -C "${CONFIG}")
endif()

if(MODE STREQUAL "install")
    set(root "${WORK_DIR}/prefix")
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${root}" ${install_config}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install failed:\n${output}")
    endif()
elseif(MODE STREQUAL "deb")
    execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB
                            -B "${WORK_DIR}/cpack" ${cpack_config}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cpack -G DEB failed:\n${output}")
    endif()
    file(GLOB debs "${WORK_DIR}/cpack/*.deb")
    list(LENGTH debs count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "cpack made ${count} .deb files: ${debs}")
    endif()

    # The control fields.
    foreach(field Package Version Section Depends)
        execute_process(COMMAND "${DPKG_DEB}" --field "${debs}" ${field}
                        OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "dpkg-deb cannot read the field ${field} of ${debs}")
        endif()
    endforeach()
    if(NOT Package STREQUAL "rsneuron")
        list(APPEND failures "Package is '${Package}', not rsneuron")
    endif()
    if(NOT Version STREQUAL VERSION)
        list(APPEND failures "Version is '${Version}', not ${VERSION}")
    endif()
    if(NOT Section STREQUAL "science")
        list(APPEND failures "Section is '${Section}', not science")
    endif()
    foreach(package libqt6widgets6 qt6-qpa-plugins)
        if(NOT Depends MATCHES "(^|, )${package}( |,|$)")
            list(APPEND failures "Depends '${Depends}' lacks ${package}")
        endif()
    endforeach()

    execute_process(COMMAND "${DPKG_DEB}" --extract "${debs}" "${WORK_DIR}/unpacked" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb cannot unpack ${debs}")
    endif()
    file(GLOB top RELATIVE "${WORK_DIR}/unpacked" "${WORK_DIR}/unpacked/*")
    if(NOT top STREQUAL "usr")
        list(APPEND failures "the package holds [${top}] at its top, not just usr")
    endif()
    set(root "${WORK_DIR}/unpacked/usr")
else()
    message(FATAL_ERROR "MODE is '${MODE}', not install or deb")
endif()

# The set of files.
file(GLOB_RECURSE actual LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
foreach(path IN LISTS expected)
    if(NOT path IN_LIST actual)
        list(APPEND failures "missing: ${path}")
    endif()
endforeach()
foreach(path IN LISTS actual)
    if(NOT path IN_LIST expected)
        list(APPEND failures "not expected: ${path}")
    endif()
endforeach()

# The programs are executable; the simulator runs and tells the project's version.
foreach(program rsneuron rsneuron-sim)
    execute_process(COMMAND test -x "${root}/bin/${program}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND failures "bin/${program} is not executable")
    endif()
endforeach()
execute_process(COMMAND "${root}/bin/rsneuron-sim" --version
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
string(FIND "${output}" "${VERSION}" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
    list(APPEND failures "bin/rsneuron-sim --version gives ${result}: ${output}")
endif()

# The window finds its SVG module from bin/, where it looks for it.
if(NOT EXISTS "${root}/bin/${SVG_MODULE_FROM_BIN}/rsneuron-svg.so")
    list(APPEND failures "the SVG module is not at bin/${SVG_MODULE_FROM_BIN}, where the window looks")
endif()

# The installed simulator finds its Qt build (which draws the pictures) from bin/.
execute_process(COMMAND "${root}/bin/rsneuron-sim" --steps 20 --png "${WORK_DIR}/installed.png"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/installed.png")
    list(APPEND failures "bin/rsneuron-sim --png gives ${result}: ${output}")
endif()

# Each theme icon is a PNG of the size its folder names (width and height from the IHDR chunk).
foreach(size IN LISTS ICON_SIZES)
    set(png "${root}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
    if(EXISTS "${png}")
        file(READ "${png}" header LIMIT 24 HEX)
        math(EXPR want_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" want_hex "${want_hex}")
        string(LENGTH "${want_hex}" digits)
        while(digits LESS 8)
            string(PREPEND want_hex "0")
            math(EXPR digits "${digits} + 1")
        endwhile()
        string(TOLOWER "${want_hex}" want_hex)
        if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452${want_hex}${want_hex}$")
            list(APPEND failures "${size}x${size}/apps/${APP_ID}.png is not a ${size} x ${size} PNG")
        endif()
    endif()
endforeach()
set(svg "${root}/share/icons/hicolor/scalable/apps/${APP_ID}.svg")
if(EXISTS "${svg}")
    file(READ "${svg}" text)
    if(NOT text MATCHES "<svg [^>]*viewBox=")
        list(APPEND failures "scalable/apps/${APP_ID}.svg is not a scalable SVG")
    endif()
endif()

# The desktop entry starts an installed program and names the installed icon.
set(desktop "${root}/share/applications/${APP_ID}.desktop")
if(EXISTS "${desktop}")
    file(STRINGS "${desktop}" exec REGEX "^Exec=")
    file(STRINGS "${desktop}" icon REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
    if(NOT EXISTS "${root}/bin/${exec}")
        list(APPEND failures "the desktop entry runs '${exec}', which is not in bin/")
    endif()
    if(NOT icon STREQUAL "Icon=${APP_ID}")
        list(APPEND failures "the desktop entry's icon is '${icon}', not ${APP_ID}")
    endif()
endif()

# Run files and lessons: the types the desktop entry opens are those the shared-mime-info file
# declares, for *.rsnrun and *.lesson, and the entry passes the file on.
set(mime "${root}/share/mime/packages/${APP_ID}.xml")
if(EXISTS "${desktop}" AND EXISTS "${mime}")
    file(STRINGS "${desktop}" mime_types REGEX "^MimeType=")
    file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
    file(READ "${mime}" text)
    string(REGEX MATCHALL "<mime-type type=\"[^\"]+\"" declared_tags "${text}")
    set(declared "")
    foreach(tag IN LISTS declared_tags)
        string(REGEX REPLACE "<mime-type type=\"([^\"]+)\"" "\\1" type "${tag}")
        list(APPEND declared "${type}")
    endforeach()
    # The types, each ended by ";" (which file(STRINGS) keeps escaped).
    string(REGEX REPLACE "^MimeType=" "" listed "${mime_types}")
    string(REPLACE "\\;" ";" listed "${listed}")
    list(REMOVE_ITEM listed "")
    list(SORT declared)
    list(SORT listed)
    if(declared STREQUAL "" OR NOT listed STREQUAL declared)
        list(APPEND failures "the desktop entry's '${mime_types}' are not the declared types '${declared}'")
    endif()
    foreach(glob "rsnrun" "lesson")
        if(NOT text MATCHES "<glob pattern=\"\\*\\.${glob}\"/>")
            list(APPEND failures "no declared type matches *.${glob}")
        endif()
    endforeach()
    if(NOT exec_line MATCHES " %[fF]$")
        list(APPEND failures "the desktop entry's '${exec_line}' does not pass the file on")
    endif()
endif()

# The AppStream data: its id, the desktop entry it launches, and this release.
set(metainfo "${root}/share/metainfo/${APP_ID}.metainfo.xml")
if(EXISTS "${metainfo}")
    file(READ "${metainfo}" text)
    string(REPLACE "." "\\." version_re "${VERSION}")
    string(REPLACE "." "\\." app_id_re "${APP_ID}")
    foreach(pattern "<id>${app_id_re}</id>"
                    "<launchable type=\"desktop-id\">${app_id_re}\\.desktop</launchable>"
                    "<release version=\"${version_re}\" date=\"[0-9-]+\"")
        if(NOT text MATCHES "${pattern}")
            list(APPEND failures "the AppStream data lacks ${pattern}")
        endif()
    endforeach()
endif()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${MODE}:\n  ${report}")
endif()
list(LENGTH expected count)
message(STATUS "${MODE}: the ${count} files are in place under ${root}")
