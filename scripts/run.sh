#!/usr/bin/env bash
# Sets up, builds build/volgauge, and runs it on the current directory's drive.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=OFF >/dev/null
cmake --build "$here/build" --target volgauge
exec "$here/build/volgauge" "$@"
