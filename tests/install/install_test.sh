#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the installation elsewhere and runs the installed
# programs from there with no hint of the build or source tree: they must find their private
# library, the shipped registry and the sample log relative to their own files.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(realpath "$(mktemp -d)")
trap 'rm -rf "$work"' EXIT

fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/moved"
prefix=$work/moved

# Nothing from the environment may point the programs at the shipped files.
unset TOVIK_REGISTRY TOVIK_SYSTEM_DIR TOVIK_SOURCE_DIR LD_LIBRARY_PATH
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

libdir=$(cd "$prefix" && ls -d lib*/tovikmon | head -n 1 | xargs dirname)
[[ -n "$libdir" ]] || fail "no private library folder under $prefix"
for file in bin/TOVIKMON bin/tovik "$libdir/tovikmon/libtovikplatform.so" include/tavagent/TavAgent.h \
            "$libdir/pkgconfig/tavagent.pc" share/tovikmon/registry.reg share/tovikmon/sample-trace.log; do
  [[ -e "$prefix/$file" ]] || fail "not installed: $file"
done

# The driver library: versioned file, SONAME, and a RUNPATH (not RPATH) relative to itself.
# (Outputs are read whole into variables: a grep -q that stops early under pipefail would hide a
# match behind the writer's broken pipe.)
dynamic=$(readelf -d "$prefix/$libdir/libtavagent.so")
soname=$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")
[[ "$soname" =~ ^libtavagent\.so\.[0-9]+$ ]] || fail "libtavagent.so SONAME is '$soname'"
[[ -e "$prefix/$libdir/$soname" ]] || fail "no $soname"
for elf in bin/tovik bin/TOVIKMON "$libdir/libtavagent.so"; do
  dynamic=$(readelf -d "$prefix/$elf")
  runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  [[ "$runpath" == *'$ORIGIN'* ]] || fail "$elf has RUNPATH '$runpath'"
  [[ "$dynamic" != *'(RPATH)'* ]] || fail "$elf has an RPATH"
  [[ "$dynamic" != *"$build"* ]] || fail "$elf names the build tree"
  # Every library it needs resolves, the platform library from inside the installation.
  libraries=$(ldd "$prefix/$elf")
  [[ "$libraries" != *'not found'* ]] || fail "$elf: $libraries"
  platform=$(sed -n 's/.*libtovikplatform\.so => \(.*\) (0x.*/\1/p' <<<"$libraries")
  [[ -n "$platform" && $(realpath "$platform") == "$prefix/$libdir/tovikmon/libtovikplatform.so" ]] ||
    fail "$elf does not load the installed platform library: $libraries"
done

tovik=$prefix/bin/tovik
[[ $("$tovik" --version) == 'tovik '* ]] || fail "tovik --version"
"$tovik" status >"$work/status.txt" 2>&1 || fail "tovik status: $(cat "$work/status.txt")"
grep -q 'Layer 2 State' "$work/status.txt" || fail "tovik status printed: $(cat "$work/status.txt")"
# The registry found is the installed default one (its switch type), with no message about it.
"$tovik" config >"$work/config.txt" 2>&1 || fail "tovik config failed"
grep -q '^Switch Type: *NI1' "$work/config.txt" || fail "installed registry not used: $(cat "$work/config.txt")"
! grep -qi 'registry' "$work/config.txt" || fail "registry message: $(cat "$work/config.txt")"
"$tovik" list "$prefix/share/tovikmon/sample-trace.log" >"$work/list.txt" || fail "tovik list on the sample"
[[ $(wc -l <"$work/list.txt") -gt 10 ]] || fail "tovik list wrote $(wc -l <"$work/list.txt") lines"

# Another program links the driver library through its pkg-config file.
if command -v pkg-config >/dev/null && command -v c++ >/dev/null; then
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  printf '#include <tavagent/TavAgent.h>\nint main() { return GetL2LinkStateString != nullptr ? 0 : 1; }\n' >"$work/user.cpp"
  # shellcheck disable=SC2046
  c++ -std=c++17 "$work/user.cpp" -o "$work/user" $(pkg-config --cflags --libs tavagent) \
      -Wl,-rpath,"$prefix/$libdir" || fail "a program cannot build against tavagent.pc"
  "$work/user" || fail "a program linked against the installed libtavagent.so does not run"
fi

# The desktop program starts offscreen from the installation and stays up; then it is stopped.
QT_QPA_PLATFORM=offscreen TOVIK_INSTANCE_NAME=install-test-$$ "$prefix/bin/TOVIKMON" \
  >"$work/tovikmon.txt" 2>&1 &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "TOVIKMON exited early: $(cat "$work/tovikmon.txt")"; }
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
echo "install_test: installed programs run from $prefix"
