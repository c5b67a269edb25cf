#!/usr/bin/env bash
# Sets up, builds and starts the checkout program on its embedded database
# (DADOS/KESTRO_PDV.FDB beside the executable, created and migrated on the
# first start).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh dev
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sem sessao grafica: as janelas sao desenhadas fora da tela (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi
exec build/dev/bin/Kestro_VevUvu "$@"
