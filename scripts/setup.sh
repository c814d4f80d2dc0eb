#!/usr/bin/env bash
# Installs the Debian packages a task needs, as root through apt-get; otherwise
# prints the exact apt-get line to run and stops.
#   setup.sh            building and running the program: a compiler and CMake
#   setup.sh --windows  also the Windows cross-compiler (mingw-w64)
#   setup.sh --dos      also clang, lld and the i386 C++ headers, for VOLGAUGE.COM
#   setup.sh --tests    also the test suite, the fuzz targets and the package,
#                       and the Windows build with Wine to run its tests
#   setup.sh --bench    also the benchmarks
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR

packages=(g++ make cmake libfast-float-dev)
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
dos=(clang lld g++-multilib)
tests=(ninja-build pkg-config libgtest-dev libgmock-dev libvterm-dev libasound2 clang
       libclang-rt-dev util-linux mount perl screen tmux less file dpkg-dev lintian mandoc
       "${windows[@]}" googletest wine64 bsdutils "${dos[@]}" dosbox xvfb xdotool)
case "${1:-}" in
--windows) packages+=("${windows[@]}") ;;
--dos) packages+=("${dos[@]}") ;;
--tests) packages+=("${tests[@]}") ;;
--bench) packages+=("${tests[@]}" hyperfine time coreutils) ;;
"") ;;
*) echo "usage: $0 [--windows | --dos | --tests | --bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && $line" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line >/dev/null
