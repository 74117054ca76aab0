# Shared by scripts/demo.sh and scripts/screenshots.sh (sourced, not run): a registry stand-in of
# the demo's own, the demo server ZORSRV01 and its standby on free loopback ports, and the server
# file by which the monitor finds them. Needs $bin (the programs), $names (the demo name table's
# folder) and $demo (the folder everything goes to); stop_simulators ends what was started.

demo_pids=()

stop_simulators() {
  for pid in "${demo_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${demo_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  demo_pids=()
}

# The registry: zor-setup registers the type libraries and switches the component runtime on; the
# install directories point into $demo (server files, logs), to the name table and to the
# language modules beside the programs (the languages the window offers).
prepare_demo_registry() {
  rm -rf "$demo/registry" "$demo/data" "$demo/logs"
  mkdir -p "$demo/registry" "$demo/data" "$demo/logs" "$demo/reports"
  export ZOR_REGISTRY_DIR=$demo/registry
  "$bin/zor-setup" >/dev/null
  cat >>"$ZOR_REGISTRY_DIR/HKLM.reg" <<REG

[Software\\TALVO\\OVK\\InstallInfo\\Directories]
"DataRoot"="$(reg_text "$demo/data/")"
"ProgramRoot"="$(reg_text "$bin/")"

[Software\\TALVO\\OVK\\InstallData]
"CommonRoot"="$(reg_text "$names/")"

[Software\\TALVO\\ZOR\\InstallInfo\\Directories]
"DataRoot"="$(reg_text "$demo/logs/")"
REG
}

reg_text() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }

# Starts a simulator of the scenario on a loopback port: $sim_port when set, else a free one it
# picks (it prints the port it listens on).
start_simulator() {
  local name=$1 scenario=$2
  shift 2
  "$bin/zor-simulator" --scenario "$scenario" --host 127.0.0.1 --port "${sim_port:-0}" \
    --report-dir "$demo/logs" "$@" >"$demo/$name.out" 2>"$demo/$name.err" &
  demo_pids+=($!)
}

# A loopback port that nothing listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The port of a started simulator, waiting at most 10 s for it to listen.
listening_port() {
  local name=$1 pid=$2 port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$demo/$name.out")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "zor-simulator ($name) did not start:" >&2
    cat "$demo/$name.err" >&2
    return 1
  fi
  echo "$port"
}

# The server file of a server name (UTF-16LE with byte-order mark): its address, its partner's.
write_server_file() {
  local server=$1 port=$2 partner_port=${3:-}
  local partner=""
  [ -n "$partner_port" ] && partner="127.0.0.1:$partner_port"
  {
    printf '\xff\xfe'
    printf '[RdsServer]\r\nNetworkAddress=127.0.0.1:%s\r\n[ZorPartner]\r\nNetworkAddress=%s\r\nIPAddress=%s\r\n[LastConnected]\r\nNetworkAddress=127.0.0.1:%s\r\n' \
      "$port" "$partner" "${partner:+127.0.0.1}" "$port" | iconv -f UTF-8 -t UTF-16LE
  } >"$demo/data/SRV-$server.QRV"
}

# The demo pair: ZORSRV01 and its standby ZORSRV02; sets $primary and $standby to their ports.
# Their question logs are $demo/primary.log and $demo/standby.log.
# The pair tells the monitor each other's place by loopback address and port, not by the names
# ZORSRV01 and ZORSRV02: a name would send the monitor to the system's resolver, and so to a name
# server outside this machine, and it would lose the port.
start_demo_servers() {
  primary=$(free_port)
  standby=$(free_port)
  while [ "$standby" = "$primary" ]; do standby=$(free_port); done
  sed -e "s/^primary = ZORSRV01\$/primary = 127.0.0.1:$primary/" \
    -e "s/^standby = ZORSRV02\$/standby = 127.0.0.1:$standby/" \
    tools/demo/scenario.txt >"$demo/scenario.txt"
  grep -q "^standby = 127.0.0.1:$standby\$" "$demo/scenario.txt" || {
    echo "tools/demo/scenario.txt names no failover pair ZORSRV01/ZORSRV02" >&2
    return 1
  }
  sim_port=$primary start_simulator primary "$demo/scenario.txt" --log "$demo/primary.log"
  primary=$(listening_port primary "${demo_pids[-1]}")
  sim_port=$standby start_simulator standby "$demo/scenario.txt" --role standby \
    --partner-address "127.0.0.1:$primary" --log "$demo/standby.log"
  standby=$(listening_port standby "${demo_pids[-1]}")
  write_server_file ZORSRV01 "$primary" "$standby"
}
