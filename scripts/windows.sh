#!/usr/bin/env bash
# Cross-builds volgauge.exe for 64-bit Windows with mingw-w64 (statically
# linked: it needs only the system's DLLs) and packs it with the README and
# the licence into build-windows-release/volgauge-<version>-windows-x86_64.zip.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --windows || exit
build="$here/build-windows-release"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF -DVOLGAUGE_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

version=$(sed -n 's/^project(volgauge VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name="volgauge-$version-windows-x86_64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/volgauge.exe" "$build/volgauge.exe"
cp "$here/README.md" "$here/LICENSE" "$stage/"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"

# What a user unpacks: the three files, and a program that stands alone.
listing=$(cd "$build" && cmake -E tar tf "$name.zip" | sort)
expected=$(printf '%s\n' "$name/" "$name/LICENSE" "$name/README.md" "$name/volgauge.exe" | sort)
if [[ "$listing" != "$expected" && "$listing" != "$(grep -v '/$' <<<"$expected")" ]]; then
    echo "unexpected contents of $name.zip:" >&2
    echo "$listing" >&2
    exit 1
fi
imports=$(x86_64-w64-mingw32-objdump -p "$build/volgauge.exe" | sed -n 's/^\tDLL Name: //p' | sort)
if [[ "$imports" != "$(printf '%s\n' KERNEL32.dll msvcrt.dll)" ]]; then
    echo "volgauge.exe needs DLLs beyond the system's: $imports" >&2
    exit 1
fi
echo "$build/$name.zip"
