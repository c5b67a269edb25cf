#!/usr/bin/env bash
# Sets up, builds and starts the checkout program on its embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev
exec build/dev/bin/Kestro_VevUvu "$@"
