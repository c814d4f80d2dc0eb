#!/usr/bin/env bash
# Cross-builds volgauge.exe for 64-bit Windows with mingw-w64 (statically
# linked: it needs only the system's DLLs) and packs it with a README.TXT and
# the LICENSE.TXT, CR LF text that Notepad opens, into
# build-windows-release/volgauge-<version>-windows-x86_64.zip.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --windows || exit
build="$here/build-windows-release"
# VOLGAUGE_BUILT: a build of the same toolchain and type already made (the
# test suite's), packed as it is; the zip itself goes here either way.
if [[ -n "${VOLGAUGE_BUILT:-}" ]]; then
    mkdir -p "$build"
    program_dir="$VOLGAUGE_BUILT"
else
    cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF -DVOLGAUGE_WERROR=ON >/dev/null
    cmake --build "$build" -j "$(nproc)"
    program_dir="$build"
fi

version=$(sed -n 's/^project(volgauge VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name="volgauge-$version-windows-x86_64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/volgauge.exe" "$program_dir/volgauge.exe"
sed 's/$/\r/' "$here/packaging/windows/README.TXT" >"$stage/README.TXT"
sed 's/$/\r/' "$here/LICENSE" >"$stage/LICENSE.TXT"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"

# What a user unpacks: the three files, and a program that stands alone.
listing=$(cd "$build" && cmake -E tar tf "$name.zip" | sort)
expected=$(printf '%s\n' "$name/" "$name/LICENSE.TXT" "$name/README.TXT" "$name/volgauge.exe" | sort)
if [[ "$listing" != "$expected" && "$listing" != "$(grep -v '/$' <<<"$expected")" ]]; then
    echo "unexpected contents of $name.zip:" >&2
    echo "$listing" >&2
    exit 1
fi
imports=$(x86_64-w64-mingw32-objdump -p "$program_dir/volgauge.exe" | sed -n 's/^\tDLL Name: //p' | sort)
if [[ "$imports" != "$(printf '%s\n' KERNEL32.dll msvcrt.dll)" ]]; then
    echo "volgauge.exe needs DLLs beyond the system's: $imports" >&2
    exit 1
fi
# The PE header says what the program needs: Vista (6.0), for GetTickCount64.
subsystem=$(x86_64-w64-mingw32-objdump -p "$program_dir/volgauge.exe" |
    awk '/^MajorSubsystemVersion/ { major = $2 } /^MinorSubsystemVersion/ { minor = $2 } END { print major "." minor }')
if [[ "$subsystem" != "6.0" ]]; then
    echo "volgauge.exe's header asks for Windows $subsystem, not 6.0 (Vista)" >&2
    exit 1
fi
echo "$build/$name.zip"
