// ov2-datagen OUTDIR: writes the stand-in data set below OUTDIR and packs OUTDIR/OSTREVA2.DAT.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ArtSet.h"
#include "PngFile.h"
#include "TextArt.h"

using namespace datagen;

static void Save(const std::string& dir, const std::string& name, const Image& img) {
  WritePngRgb(dir + "/" + name + ".png", img.width, img.height, ToRgb8(img));
}

static Image Eight(const Image& img, const PaletteBytes768& pal) {
  Image out = img;
  std::vector<u8> cache(32768, 0);
  std::vector<u8> have(32768, 0);
  for (Colour& c : out.pixels) {
    u32 h = ToHex(c);
    u32 k = ((h >> 19) << 10) | (((h >> 11) & 31) << 5) | ((h >> 3) & 31);
    if (!have[k]) {
      cache[k] = NearestGameColour(pal, ((k >> 10) << 3) + 4, (((k >> 5) & 31) << 3) + 4, ((k & 31) << 3) + 4);
      have[k] = 1;
    }
    u8 i = cache[k];
    c = {pal[i * 3] / 255.0f, pal[i * 3 + 1] / 255.0f, pal[i * 3 + 2] / 255.0f};
  }
  return out;
}

static Image FromIndexed(const IndexedFrame& f, const PaletteBytes768& pal, i32 zoom) {
  Image out(f.width * zoom, f.height * zoom, Hex(0x203040));
  for (i32 y = 0; y < f.height * zoom; ++y)
    for (i32 x = 0; x < f.width * zoom; ++x) {
      u8 i = f.pixels[static_cast<size_t>(y / zoom) * f.width + x / zoom];
      if (i) out.At(x, y) = {pal[i * 3] / 255.0f, pal[i * 3 + 1] / 255.0f, pal[i * 3 + 2] / 255.0f};
    }
  return out;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ov2-datagen OUTDIR\n");
    return 1;
  }
  if (!OpenTextFaces(nullptr)) return 1;
  std::string dir = argv[1];
  auto t0 = std::chrono::steady_clock::now();
  ArtSet art;
  PaintArtSet(&art);
  auto t1 = std::chrono::steady_clock::now();
  std::fprintf(stderr, "art %.0f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
  if (std::getenv("NOPNG")) return 0;
  Image swatch(256, 256);
  for (i32 y = 0; y < 256; ++y)
    for (i32 x = 0; x < 256; ++x) {
      i32 i = (y / 16) * 16 + x / 16;
      swatch.At(x, y) = {art.palette[i * 3] / 255.0f, art.palette[i * 3 + 1] / 255.0f, art.palette[i * 3 + 2] / 255.0f};
    }
  Save(dir, "palette", swatch);
  Save(dir, "title8", Eight(art.pictures[1].image, art.palette));
  Save(dir, "bg1_8", Eight(art.pictures[3].image, art.palette));
  for (const J24Art& a : art.ui)
    if (a.name == "RES\\UI\\SELGAME.J24") Save(dir, "selgame8", Eight(a.frames[0], art.palette));
  for (size_t i = 0; i < art.fonts.size(); ++i)
    Save(dir, "font" + std::to_string(i), FromIndexed(QuantizeStrip(art.fonts[i], art.palette), art.palette, 3));
  auto prompt = QuantizeTitlePrompt(art.prompt, art.palette);
  Save(dir, "prompt0", FromIndexed(prompt[0], art.palette, 2));
  Save(dir, "prompt5", FromIndexed(prompt[5], art.palette, 2));
  Save(dir, "ball", FromIndexed(QuantizeBallMap(art.ballMap, art.palette), art.palette, 3));
  Save(dir, "fire", FromIndexed(QuantizeBallMap(art.fireballMap, art.palette), art.palette, 3));
  CloseTextFaces();
  return 0;
}
