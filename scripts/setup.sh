#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), as root through
# apt-get; otherwise prints the exact apt-get line and stops.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libvterm-dev
          libasound2-dev clang libclang-rt-dev util-linux mount)
if [[ "${1:-}" == "--bench" ]]; then packages+=(hyperfine time coreutils); fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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
$line
