# Shell helpers for the checks that start servers of their own (a display, a
# sound server): sourced, not run. The caller keeps the process ids of what
# it started in the array `pids`, and PULSE_RUNTIME_PATH names the folder for
# the sound server's socket.

# stop [-SIGNAL] PID...: signals (TERM unless given), reaps and forgets them,
# so no id is ever signalled after it could have been reused.
stop() {
  local signal=-TERM pid kept=()
  if [[ ${1:-} == -* ]]; then signal=$1; shift; fi
  for pid in "$@"; do kill "$signal" "$pid" 2>/dev/null || true; done
  for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    [[ " $* " == *" $pid "* ]] || kept+=("$pid")
  done
  pids=("${kept[@]}")
}

# wait_for COMMAND...: until it succeeds, for at most about ten seconds.
wait_for() {
  local tries=100
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# start_pulseaudio LOG: a PulseAudio server with one null sink,
# "kelvorin_check" at 44100 Hz, whose monitor a recorder can read. Fails when
# the server does not answer.
start_pulseaudio() {
  mkdir -m 700 "$PULSE_RUNTIME_PATH"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --system=false \
    --use-pid-file=no --realtime=no --high-priority=no --log-target=stderr \
    -L "module-null-sink sink_name=kelvorin_check rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
    2>"$1" &
  pids+=($!)
  wait_for pactl info
}
