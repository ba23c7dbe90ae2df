# Sourced by the Xvfb runs with their arguments (build dir, screenshot dir): sets BUILD and OUT,
# skips (exit 77) without xvfb-run, xdotool or ImageMagick's import, and makes OUT.
BUILD="$1"
OUT="$2"
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$OUT"

# WORK: a temporary folder, removed on exit, holding the program's HOME (with a Desktop).
private_home() {
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
  mkdir -p "$HOME/Desktop"
}
