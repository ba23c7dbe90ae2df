// Draws the application icon with the engine's own drawing helpers and PNG writer:
// make_icon OUT.png SIZE. A rounded tile with a glyph grid and a layer sheet over it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/varnokeio.h"
#include "layers/layerraster.h"

using namespace tessaly;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon OUT.png SIZE\n");
    return 2;
  }
  const int s = std::atoi(argv[2]);
  if (s < 16 || s > 1024) {
    std::fprintf(stderr, "make_icon: size %d is outside 16..1024\n", s);
    return 2;
  }
  TVkBitmap icon(s, s, vk24RGB);
  icon.Fill(double(clWhite));
  icon.AlphaFill(0);
  auto px = [s](double f) { return int(f * s); };
  // Tile: a dark blue rounded square (filled body plus four corner discs).
  const int r = px(0.16);
  const TVkInk tile = MakeInk(RGBToColor(36, 52, 96));
  FillRectPx(icon, px(0.04) + r, px(0.04), px(0.96) - r, px(0.96), tile);
  FillRectPx(icon, px(0.04), px(0.04) + r, px(0.96), px(0.96) - r, tile);
  for (int cx : {px(0.04), px(0.96) - 2 * r})
    for (int cy : {px(0.04), px(0.96) - 2 * r})
      FillEllipsePx(icon, cx, cy, cx + 2 * r, cy + 2 * r, tile);
  // A pixel grid on the tile.
  const TVkInk grid = MakeInk(RGBToColor(70, 92, 150));
  for (int k = 1; k < 8; ++k) {
    const int p = px(0.12 + k * 0.095);
    DrawLinePx(icon, p, px(0.12), p, px(0.88), std::max(1.0, s / 96.0), grid);
    DrawLinePx(icon, px(0.12), p, px(0.88), p, std::max(1.0, s / 96.0), grid);
  }
  // Two layer sheets, the upper one half transparent, and a star-like glyph cell.
  FillRectPx(icon, px(0.22), px(0.22), px(0.62), px(0.62), MakeInk(RGBToColor(255, 196, 61)));
  FillRectPx(icon, px(0.40), px(0.40), px(0.80), px(0.80), MakeInk(RGBToColor(80, 200, 255), 0.8));
  FrameRectPx(icon, px(0.40), px(0.40), px(0.80), px(0.80), std::max(1, s / 48), MakeInk(clWhite));
  FillEllipsePx(icon, px(0.50), px(0.50), px(0.70), px(0.70), MakeInk(RGBToColor(255, 255, 255)));
  TVarnokeIO io(&icon);
  io.SaveToFile(argv[1], ftPNG);
  if (io.Aborting()) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], io.LastError().c_str());
    return 1;
  }
  return 0;
}
