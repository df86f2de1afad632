#!/usr/bin/env bash
# Installs the Debian packages tavrel needs to build, test and run, if missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config zlib1g-dev libpng-dev libjpeg62-turbo-dev
      libtiff-dev libgif-dev libfreetype-dev libfontconfig-dev fonts-urw-base35 fonts-dejavu-core fonts-droid-fallback
      libgtest-dev libbenchmark-dev libopenjp2-tools libjbig2dec0-dev
      slurm-wlm munge)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
