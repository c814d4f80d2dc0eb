#!/usr/bin/env bash
# Sets up, builds build-run/volgauge, and runs it on the current directory's
# drive; arguments go to the program.
set -Eeuo pipefail
trap 'code=$?; echo "${0##*/}: line $LINENO failed (exit $code): $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" || exit
cmake -S "$here" -B "$here/build-run" -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF >/dev/null
# Everything the install takes (the program and its compressed manual page),
# so `cmake --install build-run` works too.
cmake --build "$here/build-run" --parallel "$(nproc)" >/dev/null
exec "$here/build-run/volgauge" "$@"
