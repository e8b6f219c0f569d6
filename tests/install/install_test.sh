#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the installation elsewhere and runs the installed
# programs from there with no hint of the build or source tree: they must find their private
# library, the shipped registry and the sample log relative to their own files.
#   install_test.sh BUILD_DIR [SANITIZERS]   (SANITIZERS: those the build was made with)
set -euo pipefail
build=$1
sanitize=${2:-}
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
            "$libdir/pkgconfig/tavagent.pc" share/tovikmon/registry.reg share/tovikmon/sample-trace.log \
            share/man/man1/tovik.1 share/man/man1/TOVIKMON.1 share/bash-completion/completions/tovik; do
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
  # libpcap is loaded by the first capture written or read, not when the program starts.
  [[ "$dynamic" != *'libpcap'* ]] || fail "$elf links libpcap"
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
# The capture commands find the system's libpcap.
"$tovik" pcap "$prefix/share/tovikmon/sample-trace.log" "$work/sample.pcap" >"$work/pcap.txt" 2>&1 ||
  fail "tovik pcap: $(cat "$work/pcap.txt")"
"$tovik" import "$work/sample.pcap" "$work/imported.log" >"$work/import.txt" 2>&1 ||
  fail "tovik import: $(cat "$work/import.txt")"

# Another program links the driver library through its pkg-config file.
if command -v pkg-config >/dev/null && command -v c++ >/dev/null; then
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  printf '#include <tavagent/TavAgent.h>\nint main() { return GetL2LinkStateString != nullptr ? 0 : 1; }\n' >"$work/user.cpp"
  # shellcheck disable=SC2046
  c++ -std=c++17 ${sanitize:+-fsanitize=$sanitize} "$work/user.cpp" -o "$work/user" \
      $(pkg-config --cflags --libs tavagent) \
      -Wl,-rpath,"$prefix/$libdir" || fail "a program cannot build against tavagent.pc"
  "$work/user" || fail "a program linked against the installed libtavagent.so does not run"
fi

# The manual pages format without a warning, and the tovik page names every command it has.
if command -v groff >/dev/null; then
  for page in tovik TOVIKMON; do
    warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/$page.1" 2>&1)
    [[ -z "$warnings" ]] || fail "$page.1: $warnings"
  done
fi
commands=$("$tovik" --help | sed -n 's/^  \([a-z][a-z0-9]*\) .*/\1/p')
[[ -n "$commands" ]] || fail "no commands in tovik --help"
for command in $commands; do
  grep -q "^\.BR\? $command\b" "$prefix/share/man/man1/tovik.1" || fail "tovik.1 does not describe '$command'"
done

# The completion, with bash-completion's helpers stood in for: commands, options, file kinds.
complete_tovik() {  # words of the command line, the last one being completed
  bash -c '
    _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
    _filedir() { COMPREPLY=("files:${1:-any}"); }
    complete() { :; }
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _tovik; printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/tovik" "$@"
}
[[ $(complete_tovik tovik li) == list ]] || fail "completion of 'tovik li': $(complete_tovik tovik li)"
[[ $(complete_tovik tovik records --) == *--filter* ]] || fail "completion of records options"
[[ $(complete_tovik tovik list "") == files:log ]] || fail "completion of a list's file"
[[ $(complete_tovik tovik import --side "") == $'te\nnt' ]] || fail "completion of --side"
[[ $(complete_tovik tovik simulate --scenario B) == BringUp ]] || fail "completion of --scenario"
for command in $commands; do
  [[ $(complete_tovik tovik "$command") == *"$command"* ]] || fail "completion does not know '$command'"
done

# Desktop integration: the entry, the metainfo and the MIME type pass their own tools, and a trace
# log is recognised by its signature, also when named like a plain-text log or not named .log.
id=org.tovikmon.TOVIKMON
for file in "applications/$id.desktop" "icons/hicolor/scalable/apps/$id.svg" "metainfo/$id.metainfo.xml" \
            "mime/packages/$id.xml"; do
  [[ -e "$prefix/share/$file" ]] || fail "not installed: share/$file"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.txt")"
fi
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$work/data/mime/packages"
  cp "$prefix/share/mime/packages/$id.xml" "$work/data/mime/packages/"
  [[ -e /usr/share/mime/packages/freedesktop.org.xml ]] &&
    cp /usr/share/mime/packages/freedesktop.org.xml "$work/data/mime/packages/"
  update-mime-database "$work/data/mime" >/dev/null 2>&1 || fail "update-mime-database rejects the MIME type"
  content_type() { XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/data gio info -a standard::content-type "$1" |
                     sed -n 's/.*standard::content-type: //p'; }
  cp "$prefix/share/tovikmon/sample-trace.log" "$work/renamed.bin"
  printf 'an ordinary text log\n' >"$work/text.log"
  for file in "$prefix/share/tovikmon/sample-trace.log" "$work/renamed.bin"; do
    [[ $(content_type "$file") == application/x-tovikmon-trace ]] ||
      fail "$file is recognised as '$(content_type "$file")'"
  done
  [[ $(content_type "$work/text.log") != application/x-tovikmon-trace ]] || fail "a text .log taken for a trace log"
fi
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$id.svg" 2>/dev/null ||
  ! command -v xmllint >/dev/null || fail "the icon is not well-formed SVG"

# The desktop program starts offscreen from the installation with the sample log and stays up; a
# second copy given the log hands it over and exits at once. Then the first is stopped.
export QT_QPA_PLATFORM=offscreen TOVIK_INSTANCE_NAME=install-test-$$
"$prefix/bin/TOVIKMON" "$prefix/share/tovikmon/sample-trace.log" >"$work/tovikmon.txt" 2>&1 &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; fail "TOVIKMON exited early: $(cat "$work/tovikmon.txt")"; }
(cd "$prefix/share/tovikmon" && timeout 20 "$prefix/bin/TOVIKMON" sample-trace.log) ||
  fail "a second TOVIKMON did not hand over and exit: status $?"
kill -0 "$pid" 2>/dev/null || fail "the first TOVIKMON exited when the second handed over"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
echo "install_test: installed programs run from $prefix"
