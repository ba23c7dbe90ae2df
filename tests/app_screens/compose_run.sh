#!/usr/bin/env bash
# The editing run under Xvfb (compose_session: drops of three objects with the mouse, a move,
# shadows, merge, Save As PNG and ICO), then the saved PNG against what tessaly-cli compose
# makes from the same objects and positions: the pixels must be identical. Screenshots in OUT.
# Exit 77 (skipped) without xvfb-run, xdotool or ImageMagick's import.
set -uo pipefail
source "$(dirname "$0")/xvfb_run_setup.sh"
rm -f "$OUT"/compose_*.png
private_home
xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD/app/compose_session" "$OUT" "$WORK" ||
  { echo "the editing run failed"; exit 1; }
ARGS=()
while read -r file x y; do ARGS+=(--layer "$file@$x,$y"); done < "$OUT/compose_layers.txt"
"$BUILD/tessaly-cli" compose --base 32x32 "${ARGS[@]}" --shadow --key 000000 "$WORK/cli.png" ||
  { echo "tessaly-cli compose failed"; exit 1; }
DIFF=$(compare -metric AE "$WORK/glyph.png" "$WORK/cli.png" null: 2>&1)
[ "$DIFF" = "0" ] || { echo "the saved glyph differs from tessaly-cli compose in $DIFF pixels"; exit 1; }
cp "$WORK/glyph.png" "$OUT/compose_glyph.png"
cp "$WORK/cli.png" "$OUT/compose_cli.png"
echo "identical pixels: the editor's glyph and tessaly-cli compose ${ARGS[*]}"
