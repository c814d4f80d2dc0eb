#!/usr/bin/env bash
# Runs every benchmark and prints each figure as a ratio against its reference,
# measured in the same run. Needs root (drives of a chosen fullness are tmpfs
# mounts in a private mount namespace); installs hyperfine and time if missing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [[ -z "${VOLGAUGE_BENCH_NAMESPACE:-}" ]]; then
    "$here/scripts/setup.sh" --bench || exit
    # The program as the Debian package builds it: Release, with Debian's hardening flags.
    cmake -S "$here" -B "$here/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLGAUGE_TESTS=ON \
        -DVOLGAUGE_DEBIAN_HARDENING=ON >/dev/null
    cmake --build "$here/build-bench" --target volgauge volgauge_bench >/dev/null
    exec env VOLGAUGE_BENCH_NAMESPACE=1 unshare -m "$0" "$@"
fi

bin="$here/build-bench/volgauge"
tool="$here/build-bench/bench/volgauge_bench"
work=$(mktemp -d /tmp/volgauge-bench-XXXXXX)
# The drives are mounts of this namespace only; what is left of them goes
# too. (Only the mount points are unmounted, and nothing in the trap may stop
# it before the directory is removed.)
cleanup() {
    set +e
    for dir in "$work"/*/; do
        mountpoint -q "$dir" && umount "$dir"
    done
    rm -rf "$work"
}
trap cleanup EXIT
# drive NAME USED: a 100-block tmpfs with USED blocks filled.
drive() {
    mkdir -p "$work/$1"
    mount -t tmpfs -o size=400k tmpfs "$work/$1"
    head -c $(($2 * 4096)) /dev/zero >"$work/$1/fill"
}
drive plain 45
drive notice 88
drive warning 91
drive attention 97

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== 1. The report path against df --output=pcent . (below 87 %)"
cd "$work/plain"
"$bin"
hyperfine -N --warmup 50 --runs 1000 --export-csv "$work/report.csv" "$bin" "df --output=pcent ." >/dev/null
awk -F, 'NR == 2 { ours = $4 } NR == 3 { df = $4 }
    END { printf "wall time, median: volgauge %.3f ms, df %.3f ms: ratio %.2f\n", ours * 1000, df * 1000, ours / df }' \
    "$work/report.csv"
ours=$(for i in $(seq 31); do /usr/bin/time -f %M "$bin" 2>&1 >/dev/null; done | median)
theirs=$(for i in $(seq 31); do /usr/bin/time -f %M df --output=pcent . 2>&1 >/dev/null; done | median)
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "peak memory, median: volgauge %d KiB, df %d KiB: ratio %.2f\n", a, b, a / b }'
cd "$here"

echo "== 2. Bytes written to the terminal"
"$tool" bytes

echo "== 3. The growing box against the colour adapter's own cost"
"$tool" growth

echo "== 4. The key wait"
"$tool" keywait "cd '$work/notice' && TERM=xterm-256color exec '$bin'"

echo "== 5. The tones against the ideal timeline"
for level in warning attention; do
    cat >"$work/asound.conf" <<CONF
pcm.!default { type file; slave.pcm "nullout"; file "$work/$level.raw"; format "raw" }
pcm.nullout { type null }
CONF
    # The key comes after the whole pattern, as a user at the terminal would press it.
    wait=3; [[ $level == attention ]] && wait=5
    "$tool" alert "cd '$work/$level' && ALSA_CONFIG_PATH='$work/asound.conf' exec '$bin'" $wait
    "$tool" tones "$work/$level.raw" $level
done

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -r)"
