#!/usr/bin/env bash
# Brings a Debian 12 machine (as root) to a built tree: installs the missing
# packages, configures and builds. Safe to run again; quiet when nothing is missing.
#   scripts/setup.sh [preset]      (default: dev; "ci" when CI=true)
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${1:-}"
if [ -z "$preset" ]; then
  if [ "${CI:-}" = "true" ]; then preset=ci; else preset=dev; fi
fi

missing=()
while read -r pkg; do
  case "$pkg" in ''|\#*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < scripts/packages.txt

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Pacotes ausentes (execute como root para instalar): ${missing[*]}" >&2
    exit 1
  fi
  echo "Instalando pacotes: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Debian server package starts its own service where it can; the project
# starts servers itself, on its own ports, only for tests.
# Configure every time: an area joins the build when its folder appears.
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" | { grep -vE '^\[[0-9]+/[0-9]+\] ' || true; }
