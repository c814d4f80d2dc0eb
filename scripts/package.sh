#!/usr/bin/env bash
# Builds the Debian package with Debian's hardening flags, checks it with
# lintian (failing on any error or warning), and, as root, installs it, runs
# it without libasound2 and removes it again.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --tests
build="$here/build-package"
mandoc -T lint -W warning "$here/man/volgauge.1"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF \
    -DVOLGAUGE_DEBIAN_HARDENING=ON -DVOLGAUGE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/volgauge_*.deb)
echo "package: $deb"
lintian --pedantic -E -I --fail-on error,warning "$deb"
# A pipe into a reader that stops early (grep -q, awk's exit) can kill its
# writer with SIGPIPE, which pipefail reports as a failure: read whole outputs.
depends=$(dpkg-deb -f "$deb" Depends)
if [[ "$depends" == *libasound* ]]; then
    echo "package: libasound2 must be a recommendation, not a dependency" >&2
    exit 1
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "package: install test skipped: installing needs root"
    exit 0
fi
# The test drives are tmpfs mounts in a private mount namespace, which cannot
# be had where / is no mount point (a chroot, some containers).
if ! why=$(unshare -m true 2>&1); then
    echo "package: install test skipped: no private mount namespace here (unshare -m: $why)"
    exit 0
fi
dpkg -i "$deb" >/dev/null
trap 'dpkg -r volgauge >/dev/null 2>&1 || true' EXIT
drive=$(mktemp -d)
out=$(mktemp -d)
# on_drive USED COMMAND: COMMAND in a 100-block tmpfs with USED blocks filled.
on_drive() {
    unshare -m sh -c "$3 mount -t tmpfs -o size=400k tmpfs '$drive' &&
        head -c $(($1 * 4096)) /dev/zero >'$drive/fill' && cd '$drive' && $2"
}
on_drive 45 "volgauge >'$out/report' </dev/null" ""
[[ "$(cat "$out/report")" == "This disk drive is 45% full." ]] ||
    { echo "package: the installed program printed: $(cat "$out/report")" >&2; exit 1; }
# The alert's tones without ALSA's library: silent, on time, nothing printed.
libraries=$(ldconfig -p)
lib=$(awk '/libasound\.so\.2 /{ print $NF; exit }' <<<"$libraries")
on_drive 97 "volgauge >'$out/screen' 2>'$out/errors' </dev/null" \
    "${lib:+mount --bind /dev/null '$lib' &&}"
grep -q "This hard drive is full!" "$out/screen" && [[ ! -s "$out/errors" ]] ||
    { echo "package: the alert without libasound2 printed:" >&2; cat "$out/screen" "$out/errors" >&2; exit 1; }
rm -rf "$drive" "$out"
dpkg -r volgauge >/dev/null
trap - EXIT
[[ ! -e /usr/bin/volgauge ]] || { echo "package: removing left /usr/bin/volgauge" >&2; exit 1; }
echo "package: lintian clean; installed, ran with and without libasound2, removed"
