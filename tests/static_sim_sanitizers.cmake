# Configures the project (no build) with sanitizers asked for through the user's own flags, and
# checks that the static simulator turned itself off and said why: linked statically, a simulator
# with the sanitizers' shared run-times crashes as it starts.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DFLAGS_VARIABLE=CMAKE_CXX_FLAGS
#         -DFLAGS=-fsanitize=address -P static_sim_sanitizers.cmake
cmake_minimum_required(VERSION 3.21)
foreach(var SOURCE_DIR WORK_DIR GENERATOR FLAGS_VARIABLE FLAGS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
# The option asked for outright: the flags must win over it.
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}"
            -DRSNEURON_WITH_QT=OFF -DBUILD_TESTING=OFF -DRSNEURON_BENCHMARKS=OFF
            -DRSNEURON_STATIC_SIM=ON "-D${FLAGS_VARIABLE}=${FLAGS}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${WORK_DIR}/CMakeFiles") # the configure checks' builds; the cache stays
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring failed (${result}):\n${output}\n${errors}")
endif()

file(STRINGS "${WORK_DIR}/CMakeCache.txt" setting REGEX "^RSNEURON_STATIC_SIM:")
if(NOT setting MATCHES "^RSNEURON_STATIC_SIM:[A-Z]+=OFF$")
    message(FATAL_ERROR "with ${FLAGS_VARIABLE}=${FLAGS} the cache says '${setting}'")
endif()
set(reason "RSNEURON_STATIC_SIM is off: CMAKE_CXX_FLAGS or CMAKE_EXE_LINKER_FLAGS ask for "
           "sanitizers")
string(CONCAT reason ${reason})
string(FIND "${output}" "${reason}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "configuring did not say why the static simulator is off:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
