# Sourced by the build scripts: Ninja where it is installed (tools/setup.sh installs it), unless
# the caller chose a generator. It keeps both cores busy across the targets and spends less time
# of its own than Make. A build folder keeps the generator it was made with.
if [[ -z ${CMAKE_GENERATOR:-} ]] && command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=Ninja
fi
