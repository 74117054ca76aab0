#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a fresh root (no container, no
# root rights), runs its postinst against a private settings store, and has the installed
# zorreport write the example report from logs of the installed zor-loggen: it must find its
# language modules in the package's data folder and write what the build's zorreport writes.
#
#   package.sh <build dir> <work dir>
set -euo pipefail
build=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/pkg/zor-monitor_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package in $work/pkg"
cp "$deb" "$work/zor-monitor.deb"

dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
# The libraries' packages come from dpkg-shlibdeps, the plugins from the package's own list.
for needed in libc6 libxml2; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
for f in usr/bin/zormonitor usr/bin/zorreport usr/bin/zor-setup usr/bin/zor-simulator \
  usr/bin/zor-loggen \
  usr/share/zor-monitor/en-US/ClientToolsResU.dll usr/share/zor-monitor/de-DE/ClientToolsResU.dll \
  usr/share/zor-monitor/typelib/ZorLicenseServer-7.1.tlb \
  usr/share/man/man1/zorreport.1.gz usr/share/man/man1/zormonitor.1.gz \
  usr/share/man/man1/zor-setup.1.gz usr/share/man/man1/zor-simulator.1.gz \
  usr/share/doc/zor-monitor/README.md usr/share/doc/zor-monitor/copyright \
  usr/share/doc/zor-monitor/changelog.gz usr/share/doc/zor-monitor/examples/usage-list.xml \
  "usr/lib/systemd/system/zorreport@.service" "usr/lib/systemd/system/zorreport@.timer" \
  "usr/lib/systemd/user/zorreport@.service" "usr/lib/systemd/user/zorreport@.timer"; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
# The description names every program of the package.
description=$(dpkg-deb --field "$deb" Description)
for program in "$root"/usr/bin/*; do
  grep -qF -- "${program##*/}" <<<"$description" || fail "the description does not name ${program##*/}"
done
# Nothing of the build beside the programs: the data lives in share/.
[ -z "$(find "$root/usr/bin" -mindepth 1 -not -type f)" ] || fail "usr/bin holds more than programs"

# The postinst registers the package's descriptors where they are (here: in the unpacked root).
export ZOR_REGISTRY_DIR="$work/registry" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
export XDG_DATA_HOME="$work/home/data" LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
PATH="$root/usr/bin:$PATH" sh -e "$work/control/postinst" configure >"$work/postinst.log"
grep -F "\"$root/usr/share/zor-monitor/typelib/ZorLicenseServer-7.1.tlb\"" \
  "$ZOR_REGISTRY_DIR/HKCR.reg" >/dev/null || { cat "$work/postinst.log"; fail "postinst registration"; }
grep -q '"EnableDCOM"="Y"' "$ZOR_REGISTRY_DIR/HKLM.reg" || fail "postinst did not enable DCOM"

# The example report, by the installed programs only.
"$root/usr/bin/zor-loggen" --folder "$work/logs" --first-day 1.3.2024 --days 3 --users 40 \
  --events 400 2>/dev/null
report_args=("-Xmlfile:$root/usr/share/doc/zor-monitor/examples/usage-list.xml"
  "-Zorpath:$work/logs" "-From:01.03.2024" "-To:03.03.2024 23:59:59" "-Timezone:UTC")
mkdir -p "$work/installed" "$work/built"
(cd "$work/installed" && "$root/usr/bin/zorreport" "${report_args[@]}") ||
  fail "the installed zorreport ended with $?"
(cd "$work/built" && "$build/bin/zorreport" "${report_args[@]}") ||
  fail "the build's zorreport ended with $?"
report=reports/usage-20240301-20240303.txt
[ -s "$work/installed/$report" ] || fail "no report written by the installed zorreport"
cmp "$work/installed/$report" "$work/built/$report" || fail "the installed report differs"

# Its messages come from the installed German module: a bad date in German.
set +e
(cd "$work/installed" && "$root/usr/bin/zorreport" -Lang:1031 "${report_args[@]:0:2}" \
  -From:31.02.2024 -To:01.03.2024) 2>"$work/german.txt"
status=$?
set -e
[ "$status" -eq 2 ] || fail "a bad date ended with $status, expected 2"
grep -q "ist ungültig" "$work/german.txt" ||
  { cat "$work/german.txt"; fail "no German message from the installed module"; }
echo "package: $(basename "$deb") installs and reports"
