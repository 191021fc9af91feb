#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
if [ "$(id -u)" = 0 ]; then
    # The web engine refuses its sandbox when run as root.
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec ./build/bin/galvora "$@"
