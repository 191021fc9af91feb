#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root), builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
