# Sourced by the terminal end-to-end tests: the programs, a folder of the run's own (kept with
# ZOR_KEEP=1), the demo's settings store in it, and every simulator started ended on exit.
#
#   source tests/e2e/demo_world.sh <bin dir> <demo name table dir> <source root>
bin=$1
names=$2
root=$3
demo=$(mktemp -d)
cd "$root"
source scripts/lib/demo-server.sh
finish() {
  stop_simulators
  [ -n "${ZOR_KEEP:-}" ] || rm -rf "$demo"
}
trap finish EXIT
prepare_demo_registry
