#!/usr/bin/env bash
# Builds VOLGAUGE.COM for DOS with clang's 16-bit code and lld, and packs it
# as a FreeDOS package into build-dos-release/VOLGAUGE.ZIP.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --dos || exit
build="$here/build-dos-release"
# VOLGAUGE_BUILT: a build of the same toolchain and type already made (the
# test suite's), packed as it is; the zip itself goes here either way.
if [[ -n "${VOLGAUGE_BUILT:-}" ]]; then
    mkdir -p "$build"
    program_dir="$VOLGAUGE_BUILT"
else
    cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/i386-dos-code16.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DVOLGAUGE_WERROR=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" --target volgauge_com
    program_dir="$build"
fi

version=$(sed -n 's/^project(volgauge VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
# The layout FreeDOS's package tools install, every name 8.3; the text in
# code page 437 with CR LF line ends, as TYPE shows it.
name=VOLGAUGE
stage="$build/package"
rm -rf "$stage" "$build/$name.ZIP"
mkdir -p "$stage/APPINFO" "$stage/BIN" "$stage/DOC/VOLGAUGE"
cp "$program_dir/VOLGAUGE.COM" "$stage/BIN/"
dos_text() { iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/' >"$2"; }
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)/" \
    "$here/packaging/dos/VOLGAUGE.LSM" >"$stage/APPINFO/VOLGAUGE.LSM.utf8"
dos_text "$stage/APPINFO/VOLGAUGE.LSM.utf8" "$stage/APPINFO/VOLGAUGE.LSM"
rm "$stage/APPINFO/VOLGAUGE.LSM.utf8"
dos_text "$here/packaging/dos/VOLGAUGE.TXT" "$stage/DOC/VOLGAUGE/VOLGAUGE.TXT"
dos_text "$here/LICENSE" "$stage/DOC/VOLGAUGE/LICENSE.TXT"
(cd "$stage" && cmake -E tar cf "../$name.ZIP" --format=zip APPINFO BIN DOC)
rm -rf "$stage"

# A .COM is one 64 KB segment: its code and data, with room for its stack.
size=$(stat -c %s "$program_dir/VOLGAUGE.COM")
if ((size > 60000)); then
    echo "VOLGAUGE.COM is $size bytes: too large for one segment with its stack" >&2
    exit 1
fi
listing=$(cd "$build" && cmake -E tar tf "$name.ZIP" | grep -v '/$' | sort)
expected=$(printf '%s\n' APPINFO/VOLGAUGE.LSM BIN/VOLGAUGE.COM DOC/VOLGAUGE/LICENSE.TXT \
    DOC/VOLGAUGE/VOLGAUGE.TXT | sort)
if [[ "$listing" != "$expected" ]]; then
    echo "unexpected contents of $name.ZIP:" >&2
    echo "$listing" >&2
    exit 1
fi
echo "$build/$name.ZIP (VOLGAUGE.COM: $size bytes)"
