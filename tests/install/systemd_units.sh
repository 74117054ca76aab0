#!/usr/bin/env bash
# systemd's own check of the scheduled report units as the package installs them, in the root
# package.sh unpacked: the program they start and the manual page they name must be there.
#
#   systemd_units.sh <work dir of package.sh>
set -euo pipefail
root="$1/root"
[ -d "$root" ] || { echo "FAIL: no unpacked package at $root" >&2; exit 1; }
export MANPATH="$root/usr/share/man"
for kind in system user; do
  dir="$root/usr/lib/systemd/$kind"
  systemd-analyze verify --root="$root" "$dir/zorreport@.service" "$dir/zorreport@.timer"
done
echo "systemd units: verified"
