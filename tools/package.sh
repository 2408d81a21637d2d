#!/usr/bin/env bash
# Makes the Debian packages and checks them.
#   tools/package.sh          installs what is missing, builds in build/, writes
#                             build/packages/v3900_*.deb (the game) and
#                             build/packages/libpcscreen-runtime-dev_*.deb (the
#                             runtime for program authors), and checks the
#                             installed files: desktop-file-validate, appstreamcli
#                             validate, man -l under groff -ww, and lintian
#                             (any error fails)
#   tools/package.sh --check  the same, then installs both packages with apt-get,
#                             starts the menu entry's Exec line under Xvfb and
#                             compares its title screen, builds examples/hello
#                             against the installed runtime and runs it, and
#                             removes both packages, checking nothing of theirs
#                             is left. Installs for real: root (or sudo) only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=false
case "${1:-}" in
  --check) check=true ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

. "$root/tools/flavour.sh"
flavour_select "$root" ""
setup_flags=(--packaging)
if $check; then setup_flags+=(--tests); fi
"$root/tools/setup.sh" "${setup_flags[@]}"
# The normal build, tests and benchmarks included (the check runs the
# end-to-end tests), with Debian's prefix.
BUILD_DIR=$build_dir "$root/tools/build.sh" "${options[@]}" -DCMAKE_INSTALL_PREFIX=/usr

out=$build_dir/packages
rm -rf "$out"
mkdir -p "$out"
(cd "$build_dir" && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
game_deb=$(ls "$out"/v3900_*.deb)
dev_deb=$(ls "$out"/libpcscreen-runtime-dev_*.deb)
echo "Packages:"
for deb in "$game_deb" "$dev_deb"; do
  echo "  $deb"
  dpkg-deb -f "$deb" Package Version Depends | sed 's/^/    /'
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
scratch=$(mktemp -d)
installed=false
# The packages go again whatever step fails; the end-to-end tests stop the
# X servers they start themselves.
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq v3900 libpcscreen-runtime-dev >/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# ---- the files as installed ------------------------------------------------------
dpkg-deb -x "$game_deb" "$scratch/game"
dpkg-deb -x "$dev_deb" "$scratch/dev"
desktop=$(ls "$scratch"/game/usr/share/applications/*.desktop)
desktop-file-validate "$desktop"
appstreamcli validate --no-net --pedantic "$scratch"/game/usr/share/metainfo/*.metainfo.xml >/dev/null
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l "$scratch"/game/usr/share/man/man6/v3900.6.gz 2>&1 >/dev/null)
if [ -n "$man_warnings" ]; then
  echo "man -l v3900.6 warns:" >&2
  echo "$man_warnings" >&2
  exit 1
fi
# Errors fail; the warnings that stay are listed, with why, in the README.
lintian --fail-on error --tag-display-limit 0 "$game_deb" "$dev_deb"
echo "Installed files: desktop entry, metainfo, man page and lintian checked"

if ! $check; then exit 0; fi

# ---- installed for real --------------------------------------------------------
for pkg in v3900 libpcscreen-runtime-dev; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    echo "$pkg is already installed: remove it before the check" >&2
    exit 1
  fi
done
# What the packages hold, and which of their folders were there before.
for deb in "$game_deb" "$dev_deb"; do dpkg-deb -c "$deb"; done | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^/$' | sort -u >"$scratch/paths"
while read -r path; do
  if [ -d "$path" ]; then echo "$path"; fi
done <"$scratch/paths" >"$scratch/folders_before"

installed=true
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "$game_deb" "$dev_deb" >/dev/null

exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.pcscreen.v3900.desktop)
if [ "$exec_line" != /usr/games/v3900 ]; then
  echo "the menu entry's Exec line is '$exec_line', not /usr/games/v3900" >&2
  exit 1
fi
# The title screen, compared pixel for pixel as the end-to-end tests do, of
# the game that the Exec line starts.
E2E_PROGRAMS_DIR=$(dirname "$exec_line") "$build_dir/tests/e2e_tests" \
  --gtest_filter='Game.TheTitleScreenPixelForPixelAndTheCloseButtonThere' --gtest_brief=1
echo "Installed game: title screen shown"

# The example, copied away from the source tree and built against the
# installed package alone.
cp -r "$root/examples/hello" "$scratch/hello"
cmake -S "$scratch/hello" -B "$scratch/hello/build" >/dev/null
found=$(sed -n 's/^PcScreenRuntime_DIR:PATH=//p' "$scratch/hello/build/CMakeCache.txt")
case "$found" in
  /usr/lib/*) ;;
  *) echo "hello found the runtime in '$found', not in the installed package" >&2; exit 1 ;;
esac
cmake --build "$scratch/hello/build" >/dev/null
E2E_PROGRAMS_DIR=$scratch/hello/build "$build_dir/tests/e2e_tests" --gtest_filter='Hello.*' --gtest_brief=1
echo "Example: built against the installed runtime, ran and ended with code 0"

DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -qq v3900 libpcscreen-runtime-dev >/dev/null
installed=false
for pkg in v3900 libpcscreen-runtime-dev; do
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "installed"; then
    echo "$pkg is still installed after the purge" >&2
    exit 1
  fi
done
left=()
while read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    if ! grep -qxF "$path" "$scratch/folders_before"; then left+=("$path/"); fi
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$scratch/paths"
if [ ${#left[@]} -gt 0 ]; then
  echo "left behind after the purge:" >&2
  printf '  %s\n' "${left[@]}" >&2
  exit 1
fi
echo "Removed: nothing of either package is left"
echo "package check passed"
