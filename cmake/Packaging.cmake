# Installation of the headless simulator and the Debian package (cpack -G DEB).
# Included at the end of the top-level CMakeLists.txt, when every target exists.
include(GNUInstallDirs)

# The window program and its desktop files are installed by app/CMakeLists.txt.
install(TARGETS rsneuron-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rsneuron-sim-qt)
    # Started by rsneuron-sim for --png and --export-brian2; not a command of its own.
    install(TARGETS rsneuron-sim-qt RUNTIME DESTINATION ${RSNEURON_SIM_QT_DIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rsneuron)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The rsneuron developers")
set(CPACK_PACKAGE_CONTACT "rsneuron maintainers <maintainers@users.noreply.c-seed-9da80020.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description under the summary line, in lines that dpkg shows as they are.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[rsneuron simulates one cortical neuron of the regular-spiking class with
Izhikevich's simple model, advanced by forward Euler steps of 1 ms, and draws
its membrane potential and its input current live in a chart; a slider sets
the input current.
.
The package also holds rsneuron-sim, the same simulation without a window,
which writes its results as CSV.]=])
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Qt loads its window-system plugins at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window asks for Arial, which fontconfig maps to the metric-compatible Liberation Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
find_program(RSNEURON_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RSNEURON_DPKG_SHLIBDEPS)
    # The shared libraries the executables link (Qt, the C++ run time) with their versions.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           ", libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4)")
endif()

include(CPack)
