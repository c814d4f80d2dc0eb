#!/usr/bin/env bash
# Installs the Debian packages a task needs, as root through apt-get; otherwise
# prints the one line to paste that installs them and stops.
#   setup.sh            building and running the program: a compiler and CMake
#   setup.sh --windows  also the Windows cross-compiler (mingw-w64)
#   setup.sh --dos      also clang, lld and the i386 C++ headers, for VOLGAUGE.COM
#   setup.sh --package  also what building and checking the Debian package needs
#   setup.sh --tests    also the test suite, the fuzz targets and the package,
#                       the Windows build with Wine to run its tests, DOSBox,
#                       and xterm.js (from the npm registry, into build-node/)
#   setup.sh --bench    also the benchmarks
set -Eeuo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++ make cmake libfast-float-dev)
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
dos=(clang lld g++-multilib)
package=(dpkg-dev lintian file mandoc)
tests=(ninja-build pkg-config libgtest-dev libgmock-dev libvterm-dev libasound2
       libclang-rt-dev util-linux mount perl screen tmux less file dpkg-dev lintian mandoc
       "${windows[@]}" googletest wine64 bsdutils "${dos[@]}" dosbox xvfb xdotool nodejs)
case "${1:-}" in
--windows) packages+=("${windows[@]}") ;;
--dos) packages+=("${dos[@]}") ;;
--package) packages+=("${package[@]}") ;;
--tests) packages+=("${tests[@]}") ;;
--bench) packages+=("${tests[@]}" hyperfine time coreutils) ;;
"") ;;
*) echo "usage: $0 [--windows | --dos | --package | --tests | --bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# Debian's nodejs comes without npm (another package); NodeSource's has it.
if [[ "${1:-}" == --tests || "${1:-}" == --bench ]] && ! command -v npm >/dev/null; then
    [[ " ${missing[*]} " == *" nodejs "* ]] || missing+=(npm)
fi

if [[ ${#missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "${0##*/}: Debian packages are missing (${missing[*]}); install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    echo "${0##*/}: installing ${#missing[@]} Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    if [[ "${1:-}" == --tests || "${1:-}" == --bench ]] && ! command -v npm >/dev/null; then
        apt-get install -y -qq --no-install-recommends npm >/dev/null
    fi
fi

# xterm.js for the tests, at a pinned version, into the project's own
# build-node/ (nothing outside the tree is touched).
xtermjs=6.0.0
if [[ "${1:-}" == --tests || "${1:-}" == --bench ]]; then
    installed=$(node -p "require('$here/build-node/node_modules/@xterm/headless/package.json').version" \
        2>/dev/null || true)
    if [[ "$installed" != "$xtermjs" ]]; then
        echo "${0##*/}: installing xterm.js $xtermjs (@xterm/headless, from the npm registry) into build-node/"
        mkdir -p "$here/build-node"
        npm install --prefix "$here/build-node" --cache "$here/build-node/npm-cache" \
            --no-audit --no-fund --no-save --silent \
            "@xterm/headless@$xtermjs"
    fi
fi
