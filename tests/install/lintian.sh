#!/usr/bin/env bash
# Debian's package checks on the package that package.sh built: no error may remain; the
# warnings are printed for the record.
#
#   lintian.sh <work dir of package.sh>
set -euo pipefail
deb="$1/zor-monitor.deb"
[ -f "$deb" ] || { echo "FAIL: no package at $deb" >&2; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (scripts/setup.sh)" >&2; exit 1; }
out=$(lintian --info --display-info --no-tag-display-limit "$deb" 2>&1) || true
printf '%s\n' "$out"
if grep -q '^E: ' <<<"$out"; then
  echo "FAIL: lintian reports errors" >&2
  exit 1
fi
echo "lintian: no errors"
