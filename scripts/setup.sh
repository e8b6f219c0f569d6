#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the screenshots need when they are missing.
# Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpcap-dev tshark

  # The desktop program: Qt Widgets, Qt SVG (the ladder picture; its plugins draw the tool bar),
  # a virtual display for machines without one, and the fonts the trace window is laid out for.
  qt6-base-dev qt6-svg-dev libqt6svg6 xvfb xauth fonts-dejavu-core fonts-liberation2

  # The install test checks the desktop entry, the metainfo and the trace log's MIME type with
  # their own tools, and lints the manual pages.
  desktop-file-utils appstream shared-mime-info libglib2.0-bin groff-base libxml2-utils
)
if [[ "${TOVIK_WITH_PACKAGE:-0}" == 1 ]]; then
  packages+=(dpkg-dev lintian)  # scripts/package.sh: dpkg-shlibdeps and the package check
fi
if [[ "${TOVIK_WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# tshark (the peer the capture tests read with) asks whether non-root users may capture: no.
echo 'wireshark-common wireshark-common/install-setuid boolean false' | "${sudo[@]}" debconf-set-selections
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
