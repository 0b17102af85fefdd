#!/usr/bin/env bash
# Installs the Debian packages ZUX builds and tests with (skipped when present), and
# those named as arguments (scripts/bench.sh adds the programs it compares with).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git
      libgtest-dev libgmock-dev googletest libbenchmark-dev
      libncurses-dev libssl-dev libcurl4-openssl-dev libhpdf-dev libpng-dev zlib1g-dev
      libxml2-dev libsqlite3-dev cups-daemon cups-client libcups2-dev tmux python3 python3-dbf clang nlohmann-json3-dev p7zip-full openssl libxlsxwriter-dev libxml2-utils unzip libclang-rt-14-dev
      poppler-utils fonts-liberation2 fonts-dejavu-core libfontconfig-dev
      "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
