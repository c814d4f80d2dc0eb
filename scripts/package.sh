#!/usr/bin/env bash
# Builds the Debian package with Debian's hardening flags, checks it with
# lintian (failing on any error or warning), and, as root, installs it into a
# root of its own (never the system's: a VOLGAUGE the user installed stays as
# it is), runs it there with and without libasound2, and removes it again.
# With --build-only it builds the program and stops.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --package || exit
build="$here/build-package"
mandoc -T lint -W warning "$here/man/volgauge.1"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF \
    -DVOLGAUGE_DEBIAN_HARDENING=ON -DVOLGAUGE_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
[[ "${1:-}" == --build-only ]] && exit 0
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
# The system's own VOLGAUGE, if any, as it is now: the test must not touch it.
system_state() {
    dpkg-query -W -f='${Status} ${Version}\n' volgauge 2>/dev/null || echo "not installed"
    sha256sum /usr/bin/volgauge /usr/local/bin/volgauge 2>/dev/null || true
}
before=$(system_state)
# A root of the test's own, with a dpkg database of its own: dpkg installs
# and removes there. (libc6, the package's dependency, is the system's.)
root=$(mktemp -d)
drive=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$root" "$drive" "$out"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# (Its warning that libc6 is not in that database is expected.)
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$out/dpkg" 2>&1 ||
    { cat "$out/dpkg" >&2; exit 1; }
[[ -x "$root/usr/bin/volgauge" && -f "$root/usr/share/man/man1/volgauge.1.gz" ]] ||
    { echo "package: the program or its manual page was not installed" >&2; exit 1; }
program="$root/usr/bin/volgauge"
# on_drive USED COMMAND: COMMAND in a 100-block tmpfs with USED blocks filled.
on_drive() {
    unshare -m sh -c "$3 mount -t tmpfs -o size=400k tmpfs '$drive' &&
        head -c $(($1 * 4096)) /dev/zero >'$drive/fill' && cd '$drive' && $2"
}
on_drive 45 "'$program' >'$out/report' </dev/null" ""
[[ "$(cat "$out/report")" == "This disk drive is 45% full." ]] ||
    { echo "package: the installed program printed: $(cat "$out/report")" >&2; exit 1; }
# The alert's tones without ALSA's library: silent, on time, nothing printed.
libraries=$(ldconfig -p)
lib=$(awk '/libasound\.so\.2 /{ print $NF; exit }' <<<"$libraries")
on_drive 97 "'$program' >'$out/screen' 2>'$out/errors' </dev/null" \
    "${lib:+mount --bind /dev/null '$lib' &&}"
grep -q "This hard drive is full!" "$out/screen" && [[ ! -s "$out/errors" ]] ||
    { echo "package: the alert without libasound2 printed:" >&2; cat "$out/screen" "$out/errors" >&2; exit 1; }
dpkg --root="$root" --force-not-root -r volgauge >/dev/null
[[ ! -e "$root/usr/bin/volgauge" ]] || { echo "package: removing left /usr/bin/volgauge" >&2; exit 1; }
after=$(system_state)
[[ "$after" == "$before" ]] ||
    { echo "package: the system's own VOLGAUGE changed: was '$before', now '$after'" >&2; exit 1; }
echo "package: lintian clean; installed in a root of its own, ran with and without libasound2, removed; the system's VOLGAUGE untouched"
