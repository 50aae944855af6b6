#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need (run as root).
set -euo pipefail
PACKAGES=(
    cmake ninja-build g++ pkg-config
    libgtest-dev
    qt6-base-dev qt6-multimedia-dev libgl1-mesa-dev
    firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
    fonts-wine
    xvfb xdotool imagemagick netcat-openbsd openbox x11-utils
    clang-format jq
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
