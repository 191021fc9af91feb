#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when missing.
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-webengine-dev libqt6sql6-sqlite qt6-image-formats-plugins qt6-translations-l10n
    libgumbo-dev libgif-dev libpng-dev zlib1g-dev libjpeg-dev libtiff-dev liblcms2-dev libgs-common libssl-dev qtkeychain-qt6-dev libgl-dev libsqlite3-dev
    python3-pyftpdlib node-dompurify php-cli
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" != 0 ]; then
        echo "Missing packages: ${missing[*]} (run as root, or install them)" >&2
        exit 1
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
