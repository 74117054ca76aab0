#!/usr/bin/env bash
# zormonitor's start-up with the language modules and name tables an installation may hold: each
# case copies the program and the chosen modules into a folder of its own, with a settings store
# of its own, and looks at what the program writes to standard error.
#
#   language_startup.sh ZORMONITOR MODULE_DIR ZOR_NAMETABLE
#
# MODULE_DIR holds the built modules as <language>/ClientToolsResU.dll.
set -u

zormonitor=$1
modules=$2
nametable=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case]: $*" >&2
  echo "--- output ---" >&2
  echo "$out" >&2
  echo "--------------" >&2
  failures=$((failures + 1))
}
expect() { grep -qF -- "$1" <<<"$out" || fail "expected: $1"; }
expect_not() { ! grep -qF -- "$1" <<<"$out" || fail "not expected: $1"; }

# arrange NAME LANGUAGE...: a program folder with those modules beside the program.
arrange() {
  dir="$work/$1"
  shift
  mkdir -p "$dir/registry"
  cp "$zormonitor" "$dir/zormonitor"
  for language in "$@"; do
    mkdir -p "$dir/$language"
    cp "$modules/$language/ClientToolsResU.dll" "$dir/$language/"
  done
}

# install_names: a name table in the installation's common folder of the current case.
install_names() {
  mkdir -p "$dir/common"
  printf 'system\t1\tStructura Design\nmodule\t1\tClash Review\n' |
    "$nametable" - "$dir/common/TalvoCommon.LIT" 2>/dev/null || fail "zor-nametable failed"
  printf 'Windows Registry Editor Version 5.00\n\n[Software\\TALVO\\OVK\\InstallData]\n"CommonRoot"="%s"\n' \
    "$dir/common" >"$dir/registry/HKLM.reg"
}

# run ARG...: runs the program of the current case in batch mode, which ends by itself.
run() {
  out=$(cd "$dir" && ZOR_REGISTRY_DIR="$dir/registry" DISPLAY= WAYLAND_DISPLAY= \
    "$dir/zormonitor" -createreport "$@" 2>&1 </dev/null)
  status=$?
}

case="German asked for, only English installed"
arrange english en-US
run -Lang:1031
expect_not "Resource not found."
expect_not "Wrong version of resource."
expect "ZorMonitor [QAV 11.10]"
expect "The file 'TalvoCommon.LIT' cannot be opened"
install_names
run -Lang:1031
expect_not "TalvoCommon.LIT"
expect_not "Resource not found."

case="German installed"
arrange german en-US de-DE
run -Lang:1031
expect "kann nicht geöffnet werden"
# A server that is not there: the run ends quietly (424, shown even when silent, needs no name).
run -Lang:1031 -silent -Servername:127.0.0.1:1
expect_not "QAV"

case="no module at all"
arrange none
run -Lang:1031
[ "$status" -ne 0 ] || fail "exit status 0"
expect "'$dir/en-US/ClientToolsResU.dll'"
expect "Resource not found."
run -Lang:1031 -silent
[ "$status" -ne 0 ] || fail "exit status 0 when silent"
[ -z "$out" ] || fail "silent run wrote something"

case="module of another version"
arrange other en-US
# The build number of the module's version text, one digit changed in place.
perl -0777 -pi -e 's/(FileVersion=\d+\.\d+\.)(\d)/$1 . (($2 + 1) % 10)/e' "$dir/en-US/ClientToolsResU.dll"
run
[ "$status" -ne 0 ] || fail "exit status 0"
expect "'$dir/en-US/ClientToolsResU.dll'"
expect "Wrong version of resource."
grep -qE '^Required: [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+xx$' <<<"$out" || fail "no required version"
expect_not "QAV"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "language start-up: all cases passed"
