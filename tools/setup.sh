#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, and only those that are missing.
#   tools/setup.sh run    what building and running the program needs
#   tools/setup.sh test   that, plus what the test suite needs
#   tools/setup.sh cross  what the builds for other machines need: the model and the simulator
#                         for 64-bit ARM Linux (run under qemu) and 64-bit Windows (run under
#                         Wine), with GoogleTest built from its sources
#   tools/setup.sh web    what the WebAssembly build of the simulator needs (tools/web.sh):
#                         Emscripten, Node and, for the byte test, the native build's packages;
#                         Chromium, npm and the packages of package-lock.json (npm ci, when
#                         node_modules is missing or older than the lock) for the core's
#                         bundle and its browser test
set -euo pipefail

build_packages=(build-essential cmake ninja-build lld pkg-config libfmt-dev libfast-float-dev
                qt6-base-dev qt6-svg-dev qt6-qpa-plugins libxcb1-dev libfontconfig-dev libgl-dev
                fonts-liberation fonts-dejavu-core)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick
               openbox wmctrl appstream desktop-file-utils binutils-mingw-w64-x86-64
               clang libclang-rt-14-dev dpkg-dev file libxml2-utils libmpfr-dev
               clang-format clang-tidy python3-pyatspi at-spi2-core dbus python3-brian
               python3-matplotlib)

cross_packages=(build-essential cmake ninja-build libfmt-dev libfast-float-dev googletest
                g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64 wine64)

web_packages=(build-essential cmake ninja-build libfmt-dev libfast-float-dev emscripten nodejs
              node-acorn chromium)
# A Node installed otherwise (with its own npm) stays: Debian's npm would replace it.
if [[ ${1:-} == web ]]; then
    if command -v node >/dev/null; then
        for i in "${!web_packages[@]}"; do
            [[ ${web_packages[$i]} != nodejs ]] || unset "web_packages[$i]"
        done
    fi
    if ! command -v npm >/dev/null; then
        web_packages+=(npm)
    fi
fi

# The core's JavaScript tools (package.json), exactly as package-lock.json gives them.
install_node_modules() {
    cd "$(dirname "$0")/.."
    if [[ ! -f node_modules/.package-lock.json ||
        package-lock.json -nt node_modules/.package-lock.json ]]; then
        npm ci --no-audit --no-fund
    fi
}

case "${1:-run}" in
run) wanted=("${build_packages[@]}") ;;
test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
cross) wanted=("${cross_packages[@]}") ;;
web) wanted=("${web_packages[@]}") ;;
*)
    echo "usage: $0 [run|test|cross|web]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
    [[ ${1:-run} != web ]] || install_node_modules
    exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
[[ ${1:-run} != web ]] || install_node_modules
