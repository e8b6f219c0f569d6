#!/usr/bin/env bash
# Builds the Debian package build-package/tovikmon_VERSION_ARCH.deb (a Release build installed
# under /usr) and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
TOVIK_WITH_PACKAGE=1 scripts/setup.sh
build=build-package
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DTOVIK_BUILD_TESTS=OFF -DTOVIK_DEBIAN_LAYOUT=ON >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/*.deb)
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi

# The package's files, unpacked into a scratch root, work from there: the installed commands run.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
env -u TOVIK_REGISTRY XDG_CONFIG_HOME="$root/config" "$root/usr/bin/tovik" config | grep -q '^Switch Type: *NI1'
"$root/usr/bin/tovik" list "$root/usr/share/tovikmon/sample-trace.log" >/dev/null
"$root/usr/bin/tovik" status >/dev/null
zcat "$root/usr/share/man/man1/tovik.1.gz" | groff -man -Tutf8 -ww -z
echo "== $deb: the unpacked tovik runs"
