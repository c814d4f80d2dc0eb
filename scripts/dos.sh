#!/usr/bin/env bash
# Builds VOLGAUGE.COM for DOS with clang's 16-bit code and lld, and packs it
# with the README and the licence into build-dos-release/volgauge-<version>-dos.zip.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --dos || exit
build="$here/build-dos-release"
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i386-dos-code16.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DVOLGAUGE_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target volgauge_com

version=$(sed -n 's/^project(volgauge VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
name="volgauge-$version-dos"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage"
cp "$build/VOLGAUGE.COM" "$stage/"
cp "$here/README.md" "$stage/README.MD"
cp "$here/LICENSE" "$stage/LICENSE"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"

# A .COM is one 64 KB segment: its code and data, with room for its stack.
size=$(stat -c %s "$build/VOLGAUGE.COM")
if ((size > 60000)); then
    echo "VOLGAUGE.COM is $size bytes: too large for one segment with its stack" >&2
    exit 1
fi
listing=$(cd "$build" && cmake -E tar tf "$name.zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$name/LICENSE" "$name/README.MD" "$name/VOLGAUGE.COM" | sort)
if [[ "$listing" != "$expected" ]]; then
    echo "unexpected contents of $name.zip:" >&2
    echo "$listing" >&2
    exit 1
fi
echo "$build/$name.zip (VOLGAUGE.COM: $size bytes)"
