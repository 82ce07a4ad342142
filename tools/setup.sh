#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need. Quick when all is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg-dev libpng-dev libtiff-dev libheif-dev libraw-dev liblensfun-dev liblensfun-data-v1 libexiv2-dev liblcms2-dev libyuv-dev
  libimage-exiftool-perl libtiff-tools imagemagick
  qtbase5-dev libqt5opengl5-dev libopencv-dev opencv-data opencv-doc libvips-tools
  libdlib-dev libdlib-data libdlib19.1
  mate-backgrounds plasma-workspace-wallpapers
  xvfb xauth libgl1-mesa-dri xdotool
  libtinyxml2-dev libsvm-dev
  libqt5svg5-dev xdg-utils shared-mime-info
  libqt5x11extras5-dev libxcb1-dev openssl
  clang libclang-rt-14-dev clang-format
  libsqlite3-dev libjsoncpp-dev libcrossguid-dev libcurlpp-dev libcurl4-openssl-dev
  qttools5-dev-tools qttranslations5-l10n zip
  poppler-utils rawtherapee pmccabe
  plasma-workspace-wallpapers
  fonts-open-sans
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
