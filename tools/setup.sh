#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Quiet when everything is already there; safe to run again.
#   tools/setup.sh                           to build and run
#   tools/setup.sh --tests                   and to test
#   tools/setup.sh --packaging [--tests]     and to make and check the packages
set -euo pipefail

build_packages=(
  g++ cmake make pkg-config
  freeglut3-dev libglew-dev libglu1-mesa-dev libgl-dev
  libx11-dev libxi-dev libxext-dev libxtst-dev libxrandr-dev
  libinih-dev libpng-dev
  libsdl2-dev xfonts-base
  fonts-pc libfreetype-dev libpng-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps x11-xserver-utils xclip imagemagick openbox
  libgl1-mesa-dri clang
)

# CPack's DEB generator (dpkg-shlibdeps, file), the checkers of the installed
# files and packages, and man with groff to render the page.
packaging_packages=(
  dpkg-dev fakeroot file lintian desktop-file-utils appstream groff man-db
)

wanted=("${build_packages[@]}")
for flag in "$@"; do
  case "$flag" in
    --tests) wanted+=("${test_packages[@]}") ;;
    --packaging) wanted+=("${packaging_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--packaging]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
