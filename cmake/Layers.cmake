# The compiler's warnings for every target of the project, as errors when
# RSNEURON_WARNINGS_AS_ERRORS is on (as in continuous integration).
add_library(rsn_warnings INTERFACE)
add_library(rsn::warnings ALIAS rsn_warnings)
if(MSVC)
    target_compile_options(rsn_warnings INTERFACE /W4 $<$<BOOL:${RSNEURON_WARNINGS_AS_ERRORS}>:/WX>)
else()
    target_compile_options(rsn_warnings INTERFACE -Wall -Wextra
                           $<$<BOOL:${RSNEURON_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

# The layers of the program, one library a folder, each seeing only the folders below it.
#
# No target puts the source tree's root on its include path. Each layer's library publishes an
# include root of its own in the build tree that holds only a link to its folder, so
# `#include "widgets/data_chart.h"` compiles only in targets that link the widgets library, and
# an include that goes up a layer fails to compile.

# The include root that shows just `folder` (as "folder/...").
function(rsn_layer_root folder out_var)
    set(root "${PROJECT_BINARY_DIR}/layers/${folder}")
    if(NOT EXISTS "${root}/${folder}")
        file(MAKE_DIRECTORY "${root}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
    set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# Publishes the folder of the current CMakeLists.txt as the include root of `target`, and gives
# the target the namespaced alias rsn::<name without the rsn_ prefix>.
function(rsn_layer target)
    get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    rsn_layer_root("${folder}" root)
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
    target_link_libraries(${target} PRIVATE rsn::warnings)
    string(REGEX REPLACE "^rsn_" "" short "${target}")
    add_library(rsn::${short} ALIAS ${target})
endfunction()

# Links `target` privately to the system library that pkg-config knows as `module`, and defines
# `definition` for its sources, when the library is there; without it nothing is linked, and the
# sources do without what it gives.
function(rsn_link_optional_system_library target module definition)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
        pkg_check_modules(RSN_OPTIONAL_${module} QUIET IMPORTED_TARGET ${module})
    endif()
    if(RSN_OPTIONAL_${module}_FOUND)
        target_link_libraries(${target} PRIVATE PkgConfig::RSN_OPTIONAL_${module})
        target_compile_definitions(${target} PRIVATE ${definition})
    endif()
endfunction()
