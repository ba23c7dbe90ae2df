#!/usr/bin/env bash
# Starts the editor built in BUILD (default build). With a display (DISPLAY or WAYLAND_DISPLAY)
# the window opens there; without one the editor runs on a virtual X display served by VNC on
# 127.0.0.1 only (port 5900 or the next free one) until Ctrl+C. Arguments after BUILD go to the
# program (a file to open).
set -euo pipefail
BUILD="${1:-build}"
shift || true
PROGRAM="$BUILD/app/tessaly"
if [ ! -x "$PROGRAM" ]; then
  echo "run: $PROGRAM is missing; run make build first" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$PROGRAM" "$@"
fi

port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
PORT=5900
while ! port_free "$PORT"; do
  PORT=$((PORT + 1))
  if [ "$PORT" -gt 5999 ]; then
    echo "run: no free port between 5900 and 5999" >&2
    exit 1
  fi
done
# Qt's own VNC platform (6.4) listens on every network interface without a password, so the
# window is drawn on a virtual X display instead and served by x11vnc on 127.0.0.1 only.
bash "$(dirname "$0")/setup.sh" run
DISP=90
while [ -e "/tmp/.X11-unix/X$DISP" ] || [ -e "/tmp/.X$DISP-lock" ]; do DISP=$((DISP + 1)); done
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'cleanup; exit 0' INT TERM
trap cleanup EXIT
Xvfb ":$DISP" -screen 0 1280x860x24 -nolisten tcp >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISP" ] && break; sleep 0.1; done
DISPLAY=":$DISP" "$PROGRAM" "$@" &
APP=$!
PIDS+=($APP)
x11vnc -display ":$DISP" -localhost -rfbport "$PORT" -nopw -forever -shared -quiet >/dev/null 2>&1 &
PIDS+=($!)
cat <<MSG
No display found: Tessaly is served through VNC on 127.0.0.1:$PORT (reachable from this machine only).
From your own computer, tunnel the port and point a VNC viewer at it:
  ssh -N -L $PORT:127.0.0.1:$PORT $(whoami)@$(hostname -f 2>/dev/null || hostname)
  vncviewer 127.0.0.1:$PORT
Press Ctrl+C here to stop.
MSG
wait "$APP" || true
