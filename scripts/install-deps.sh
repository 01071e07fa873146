#!/usr/bin/env bash
# Makes sure the build and test tools are present. As root, installs what is missing with
# apt-get; otherwise names the missing packages and fails. With --server, only what building the
# server needs (`make run`, `make install`): the test tools are left alone.
set -euo pipefail

server_only=false
if [ "${1-}" = "--server" ]; then server_only=true; fi

packages=(cmake g++ make pkg-config zlib1g-dev nlohmann-json3-dev ccache ninja-build)
if ! $server_only; then packages+=(libgtest-dev libgmock-dev libbenchmark-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm drive the end-to-end client test; any installation that provides the two
# commands will do (Debian's packages are installed when neither is there).
if ! $server_only; then
  if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
  if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >&2 || true
apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
