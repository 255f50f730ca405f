// ov2-datagen OUTDIR: paints the stand-in data set, writes every asset below OUTDIR under
// its own name (OUTDIR/RES/...) and packs them into OUTDIR/OSTREVA2.DAT.
// ov2-datagen --art DIR: writes the art as painted (before encoding) as PNG files, for a
// quick look while working on it.
// ov2-datagen --review ARCHIVE OUTDIR [W H BPP]: the review sheets of an archive in one
// display mode (default 1024 768 32), loaded through the game's own loaders.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ArtSet.h"
#include "DataSet.h"
#include "PngFile.h"
#include "Review.h"
#include "TextArt.h"

using namespace datagen;

namespace {

std::string FileStem(const std::string& name) {
  std::string stem = name.substr(name.find_last_of('\\') + 1);
  for (char& c : stem) {
    if (c == '.') c = '_';
  }
  return stem;
}

bool SavePng(const std::string& path, const Image& img) {
  return WritePngRgb(path, img.width, img.height, ToRgb8(img)) != 0;
}

int WriteArt(const std::string& dir) {
  ArtSet art;
  PaintArtSet(&art);
  bool ok = true;
  for (const NamedPicture& p : art.pictures) ok = SavePng(dir + "/" + FileStem(p.name) + ".png", p.image) && ok;
  for (const J24Art& a : art.ui) {
    for (size_t f = 0; f < a.frames.size(); ++f) {
      ok = SavePng(dir + "/" + FileStem(a.name) + "_" + std::to_string(f) + ".png", a.frames[f]) && ok;
    }
  }
  ok = SavePng(dir + "/BALLMAP.png", art.ballMap) && SavePng(dir + "/BALLMAPR.png", art.fireballMap) && ok;
  if (!ok) std::fprintf(stderr, "ov2-datagen: cannot write PNG files in %s\n", dir.c_str());
  return ok ? 0 : 1;
}

}  // namespace

// Parses "W H BPP" into one of the fifteen display modes.
bool ParseMode(char** args, DisplayMode* mode) {
  u32 w = static_cast<u32>(std::strtoul(args[0], nullptr, 10));
  u32 h = static_cast<u32>(std::strtoul(args[1], nullptr, 10));
  u32 bpp = static_cast<u32>(std::strtoul(args[2], nullptr, 10));
  const u32 bits[5] = {8, 15, 16, 24, 32};
  for (const DisplayMode& m : DisplayModes) {
    if (m.width == w && m.height == h && bits[m.pixelMode] == bpp) {
      *mode = m;
      return true;
    }
  }
  return false;
}

int Review(int argc, char** argv) {
  DisplayMode mode{1024, 768, 4};
  if (argc == 7 && !ParseMode(argv + 4, &mode)) {
    std::fprintf(stderr, "ov2-datagen: no display mode %s x %s x %s\n", argv[4], argv[5], argv[6]);
    return 1;
  }
  return WriteReviewSheets(argv[2], mode, argv[3]) != 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  bool art = argc == 3 && std::strcmp(argv[1], "--art") == 0;
  bool review = (argc == 4 || argc == 7) && std::strcmp(argv[1], "--review") == 0;
  if (argc != 2 && !art && !review) {
    std::fprintf(stderr, "usage: ov2-datagen OUTDIR | --art DIR | --review ARCHIVE OUTDIR [W H BPP]\n");
    return 1;
  }
  if (review) return Review(argc, argv);
  if (OpenTextFaces(nullptr) == 0) return 1;
  int status = 0;
  if (art) {
    status = WriteArt(argv[2]);
  } else {
    std::vector<Asset> assets;
    status = BuildDataSet(&assets) != 0 && WriteDataSet(assets, argv[1]) != 0 ? 0 : 1;
  }
  CloseTextFaces();
  return status;
}
