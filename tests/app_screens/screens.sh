#!/usr/bin/env bash
# Screenshots under Xvfb: the view widget's states (screens_view), then the real program:
# started without a settings file (caption, untitled PNG, File > Exit, the settings file),
# with an image opened and with a layers file of three layers. Exit 77 (skipped) without
# xvfb-run, xdotool or ImageMagick's import.
set -uo pipefail
source "$(dirname "$0")/xvfb_run_setup.sh"
rm -f "$OUT"/*.png
SCREEN="-screen 0 1280x900x24"

xvfb-run -a -s "$SCREEN" "$BUILD/app/screens_view" "$OUT" || { echo "screens_view failed"; exit 1; }
QT_SCALE_FACTOR=2 xvfb-run -a -s "$SCREEN" "$BUILD/app/screens_view" "$OUT" hidpi2_ ||
  { echo "screens_view at scale 2 failed"; exit 1; }

private_home
INI="$XDG_CONFIG_HOME/Brennoch/Tessaly/Tessaly.ini"
OBJ="$BUILD/app/SmallObjects"
first() { ls "$OBJ"/*.png | sed -n "${1}p"; }
CLI="$BUILD/tessaly-cli"
"$CLI" compose --base 32x32 --layer "$(first 1)@0,0" --layer "$(first 5)@12,4" --shadow "$WORK/glyph.png" ||
  { echo "compose of the test image failed"; exit 1; }
"$CLI" compose --base 32x32 --layer "$(first 2)@1,1" --layer "$(first 7)@10,8" --layer "$(first 12)@4,14" \
  "$WORK/three.lyr" || { echo "compose of the layers file failed"; exit 1; }

# One session: start, wait for the window, screenshot, then the given keys (or a kill).
session() {
  local name="$1" keys="$2"
  shift 2
  xvfb-run -a -s "$SCREEN" bash -c '
    "$0" "$@" & APP=$!
    WIN=$(xdotool search --sync --onlyvisible --name "^Tessaly" | head -1)
    sleep 1.5
    xdotool getwindowname "$WIN" > "'"$WORK/$name"'.title"
    import -window root "'"$OUT/$name"'.png"
    if [ -n "'"$keys"'" ]; then
      xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus --sync "$WIN"
      for k in '"$keys"'; do xdotool key --clearmodifiers "$k"; sleep 0.6; done
    else
      kill "$APP"
    fi
    for _ in $(seq 50); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APP" 2>/dev/null && { kill "$APP"; exit 3; }
    wait "$APP"
  ' "$BUILD/app/tessaly" "$@"
}

session start "alt+f x" || { echo "the program did not exit from File > Exit"; exit 1; }
TITLE=$(cat "$WORK/start.title")
[ "$TITLE" = "Tessaly -$HOME/Desktop/Untitled.png" ] || { echo "caption after start: '$TITLE'"; exit 1; }
[ -f "$INI" ] || { echo "no settings file at $INI"; exit 1; }
SECTIONS=$(grep '^\[' "$INI" | tr -d '\n')
[ "$SECTIONS" = "[MRF][Window][Default]" ] || { echo "settings sections: $SECTIONS"; exit 1; }

session opened "" "$WORK/glyph.png"
TITLE=$(cat "$WORK/opened.title")
[ "$TITLE" = "Tessaly -$WORK/glyph.png" ] || { echo "caption after opening: '$TITLE'"; exit 1; }
session layers "" "$WORK/three.lyr"
echo "screenshots in $OUT:"
ls "$OUT"
