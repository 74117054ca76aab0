#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, and runs the monitor.
# Today the build has the program's foundation only: it starts, reads its command line, settings
# and version, and says that its run modes are not available yet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"${ZOR_JOBS:-2}" --target zormonitor

export ZOR_REGISTRY_DIR=${ZOR_REGISTRY_DIR:-$PWD/build/demo/registry}
mkdir -p "$ZOR_REGISTRY_DIR"
echo "== zormonitor -createreport (settings in $ZOR_REGISTRY_DIR)"
status=0
build/default/bin/zormonitor -createreport -Servername:localhost -Lastdays:7 || status=$?
echo "== exit status $status: the report mode arrives with the reporting work; nothing else to show yet"
