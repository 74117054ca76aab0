#!/usr/bin/env bash
# systemd's own check of the scheduled report units as the package installs them: the program
# they start and the manual page they name must be in the package. Any complaint fails, also the
# ones systemd-analyze only warns about (a misspelt value).
#
#   systemd_units.sh <work dir of package.sh>
set -euo pipefail
work=$(realpath "$1")
root="$work/root"
[ -d "$root" ] || { echo "FAIL: no unpacked package at $root" >&2; exit 1; }
export MANPATH="$root/usr/share/man"

check() {
  local out
  out=$(systemd-analyze verify "$@" 2>&1) || { printf '%s\n' "$out"; return 1; }
  [ -z "$out" ] || { printf '%s\n' "$out"; return 1; }
}

# The system's units in a copy of the package's root, with the host's targets and slices that
# every unit depends on.
sysroot="$work/systemd-root"
rm -rf "$sysroot"
mkdir -p "$sysroot"
cp -a "$root/usr" "$sysroot/"
for f in /usr/lib/systemd/system/*.target /usr/lib/systemd/system/*.slice; do
  [ -e "$sysroot/usr/lib/systemd/system/${f##*/}" ] || cp -P "$f" "$sysroot/usr/lib/systemd/system/"
done
units="$sysroot/usr/lib/systemd/system"
check --root="$sysroot" "$units/zorreport@.service" "$units/zorreport@.timer" ||
  { echo "FAIL: the system units" >&2; exit 1; }

# The system's report runs with the least rights: systemd's own rating of its sandbox stays at
# 1.0 or below (of 10; a service without any is 9.4). --threshold counts in tenths.
rating=$(cd "$units" && systemd-analyze security --offline=yes --threshold=10 zorreport@.service 2>&1) ||
  { printf '%s\n' "$rating"; echo "FAIL: the system service is exposed above 1.0" >&2; exit 1; }
tail -1 <<<"$rating"

# A user's manager takes no other root: its units are checked as they are, but for the program,
# which is named as it lies in the unpacked package.
user="$work/systemd-user"
rm -rf "$user"
mkdir -p "$user/runtime"
chmod 700 "$user/runtime"
sed "s|^ExecStart=zorreport |ExecStart=$root/usr/bin/zorreport |" \
  "$root/usr/lib/systemd/user/zorreport@.service" >"$user/zorreport@.service"
grep -q "^ExecStart=$root/usr/bin/zorreport " "$user/zorreport@.service" ||
  { echo "FAIL: the user service starts no zorreport" >&2; exit 1; }
cp "$root/usr/lib/systemd/user/zorreport@.timer" "$user/"
XDG_RUNTIME_DIR="$user/runtime" check --user "$user/zorreport@.service" "$user/zorreport@.timer" ||
  { echo "FAIL: the user units" >&2; exit 1; }
echo "systemd units: verified"
