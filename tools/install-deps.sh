#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Korvane need (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config git
  libwxgtk3.2-dev libgtk-3-dev libx11-dev
  libsqlite3-dev libcurl4-openssl-dev libpcre2-dev zlib1g-dev libpng-dev
  libffi-dev libsdl2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev liblua5.4-dev
  hyperfine luajit
  libssl-dev openssl
  clang libclang-rt-14-dev
  xvfb xauth locales openbox xdotool wmctrl
  xdg-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Number-text tests run under a locale with a decimal comma as well.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
