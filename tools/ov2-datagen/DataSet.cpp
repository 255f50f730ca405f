#include "DataSet.h"

#include <cstdio>
#include <cstring>

#include "core/ArchiveTools.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/FontStrip.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/MapsFile.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "LevelFiles.h"
#include "soundart/SoundArt.h"

namespace datagen {
namespace {

// Takes over a MemAlloc buffer from one of the game's encoders.
std::vector<u8> TakeBuffer(u8* bytes, u32 size) {
  std::vector<u8> out(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

bool Fail(const std::string& name) {
  std::fprintf(stderr, "ov2-datagen: cannot encode %s\n", name.c_str());
  return false;
}

bool EncodeJpegPicture(const std::string& name, const Image& image, std::vector<Asset>* out) {
  std::vector<u32> pixels(image.pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = ToHex(image.pixels[i]);
  ImageRecord record{image.width, image.height, PixelMode32, pixels.data()};
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeJpegImage(&record, PictureQuality, &bytes, &size) == 0) return Fail(name);
  out->push_back({name, TakeBuffer(bytes, size)});
  return true;
}

// The border of a JPEG strip's cells: at least 4 pixels, and enough to make each cell a
// whole number of 16-pixel colour blocks, so no block mixes two frames.
i32 StripBorder(i32 width) {
  for (i32 b = 4; b <= J24MaxBorder; ++b) {
    if ((((width + 2 * b + 7) & ~7) % 16) == 0) return b;
  }
  return 4;
}

bool EncodeJ24Picture(const J24Art& art, std::vector<Asset>* out) {
  std::vector<u8> rgb;
  for (const Image& f : art.frames) {
    std::vector<u8> bytes = ToRgb8(f);
    rgb.insert(rgb.end(), bytes.begin(), bytes.end());
  }
  J24FileSource src{};
  src.valueA = 1;
  src.valueB = 1;
  src.frameWidth = art.width;
  src.frameHeight = art.height;
  src.x = art.x;
  src.y = art.y;
  src.frameCount = static_cast<i32>(art.frames.size());
  src.storage = art.jpeg ? J24StorageJpeg : J24StorageRaw;
  src.keyColour = MenuKeyColour;
  src.border = art.jpeg ? StripBorder(art.width) : 0;
  src.maskMode = art.mask.empty() ? 0 : J24MaskShared;
  src.rgb = rgb.data();
  src.masks = art.mask.empty() ? nullptr : art.mask.data();
  src.quality = MenuQuality;
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeJ24File(&src, &bytes, &size) == 0) return Fail(art.name);
  out->push_back({art.name, TakeBuffer(bytes, size)});
  return true;
}

// A SPRITE file of palette frames over the game palette, packed as differences between
// frames when they share one size.
bool EncodeSpriteFrames(const std::string& name, const std::vector<IndexedFrame>& frames, const PaletteBytes768& palette,
                        std::vector<Asset>* out) {
  SpriteObject object{};
  std::memcpy(object.magic, "SPRITE", 7);
  object.version = 1;
  object.bitsPerPixel = 8;
  object.paletteDepth = 1;
  object.paletteCount = 1;
  if (AllocFrameTable(&object, static_cast<i32>(frames.size())) == 0) return Fail(name);
  object.frameCount = static_cast<i32>(frames.size());
  object.cachedFrame = -1;
  object.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  bool ok = object.palette != nullptr;
  if (ok) std::memcpy(object.palette, palette.data(), SpritePaletteSize);
  bool sameSize = true;
  for (size_t i = 0; ok && i < frames.size(); ++i) {
    const IndexedFrame& f = frames[i];
    SpriteFrame& sf = object.frames[i];
    sf.width = f.width;
    sf.height = f.height;
    sf.hotspotX = f.hotspotX;
    sf.hotspotY = f.hotspotY;
    sf.pixelCount = f.width * f.height;
    sf.storedSize = sf.pixelCount;
    sf.keyIndex = 0;
    sf.pixels = static_cast<u8*>(MemAlloc(f.pixels.size()));
    ok = sf.pixels != nullptr;
    if (ok) std::memcpy(sf.pixels, f.pixels.data(), f.pixels.size());
    sameSize = sameSize && f.width == frames[0].width && f.height == frames[0].height;
  }
  u8* bytes = nullptr;
  u32 size = 0;
  u32 mode = frames.size() > 1 && sameSize ? SpritePackDelta : SpritePackBlocks;
  ok = ok && EncodeSpriteFile(&object, mode, 1, nullptr, 0, &bytes, &size) != 0;
  FreeSprite(&object);
  if (!ok) return Fail(name);
  out->push_back({name, TakeBuffer(bytes, size)});
  return true;
}

bool EncodeFont(const FontDesign& design, const GlyphStripArt& art, const PaletteBytes768& palette, std::vector<Asset>* out) {
  IndexedFrame strip = QuantizeStrip(art, palette);
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeFontStrip(design.table, static_cast<u32>(design.glyphHeight), strip.pixels.data(), palette.data(), SpritePackBlocks,
                      &bytes, &size) == 0) {
    return Fail(design.name);
  }
  out->push_back({design.name, TakeBuffer(bytes, size)});
  return true;
}

bool EncodeBallMap(const std::string& name, const Image& map, const PaletteBytes768& palette, std::vector<Asset>* out) {
  IndexedFrame f = QuantizeBallMap(map, palette);
  ScreenPicture picture{static_cast<u32>(f.width), static_cast<u32>(f.height), static_cast<u32>(f.pixels.size()), f.pixels.data()};
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeScreenFile(&picture, palette.data(), &bytes, &size) == 0) return Fail(name);
  out->push_back({name, TakeBuffer(bytes, size)});
  return true;
}

}  // namespace

i32 EncodeDataSet(const ArtSet& art, std::vector<Asset>* assets) {
  assets->clear();
  assets->push_back({"RES\\TABLES\\P_FIELD.PAL", std::vector<u8>(art.palette.begin(), art.palette.end())});
  for (const NamedPicture& p : art.pictures) {
    if (!EncodeJpegPicture(p.name, p.image, assets)) return 0;
  }
  for (const J24Art& a : art.ui) {
    if (!EncodeJ24Picture(a, assets)) return 0;
  }
  if (art.table.depth.empty()) return 0;
  for (const J24Art& a : art.table.anims) {
    if (!EncodeJ24Picture(a, assets)) return 0;
  }
  for (i32 f = 0; f < FlipperCount; ++f) {
    if (!EncodeSpriteFrames(FlipperMaskNames[f], art.table.flipperMasks[f], art.palette, assets)) return 0;
  }
  if (!EncodeSpriteFrames("RES\\ANIM\\BALL.IMG", QuantizeBallFrames(art.table, art.palette), art.palette, assets)) return 0;
  if (EncodeTableData(art.table, art.palette, assets) == 0) return 0;
  const std::vector<FontDesign>& fonts = FontDesigns();
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (!EncodeFont(fonts[i], art.fonts[i], art.palette, assets)) return 0;
  }
  if (!EncodeSpriteFrames("RES\\ANIM\\FM_02.IMG", QuantizeTitlePrompt(art.prompt, art.palette), art.palette, assets)) return 0;
  for (const FoeSprite& f : art.foes) {
    if (!EncodeSpriteFrames(f.name, f.frames, f.palette, assets)) return 0;
  }
  if (!EncodeBallMap("RES\\TGA\\BALLMAP.LSC", art.ballMap, art.palette, assets)) return 0;
  if (!EncodeBallMap("RES\\TGA\\BALLMAPR.LSC", art.fireballMap, art.palette, assets)) return 0;
  std::vector<u8> blend = BuildBallBlendTable(art.palette);
  u8* bytes = nullptr;
  u32 size = 0;
  if (EncodeMapsFile(blend.data(), &bytes, &size) == 0) {
    Fail(BallBlendFileName);
    return 0;
  }
  assets->push_back({BallBlendFileName, TakeBuffer(bytes, size)});
  return 1;
}

// The sound files, synthesized, spoken and encoded by the sound generator.
i32 AddSoundAssets(std::vector<Asset>* assets) {
  for (soundart::SoundAsset& s : soundart::MakeSoundAssets()) {
    if (s.bytes.empty()) {
      Fail(s.name);
      return 0;
    }
    assets->push_back({std::move(s.name), std::move(s.bytes)});
  }
  return 1;
}

i32 BuildDataSet(std::vector<Asset>* assets) {
  ArtSet art;
  PaintArtSet(&art);
  return EncodeDataSet(art, assets) != 0 && AddLevelScriptAssets(assets) != 0 && AddSoundAssets(assets) != 0 &&
                 AddConstantsAsset(assets) != 0
             ? 1
             : 0;
}

i32 WriteDataSet(const std::vector<Asset>& assets, const std::string& outDir) {
  std::vector<ArchiveSource> entries;
  for (const Asset& a : assets) {
    std::string path = outDir + "/" + a.name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    std::string folder = path.substr(0, path.find_last_of('/'));
    if (MakeDirectories(folder.c_str()) == 0) {
      std::fprintf(stderr, "ov2-datagen: cannot make the folder %s\n", folder.c_str());
      return 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && (a.bytes.empty() || std::fwrite(a.bytes.data(), a.bytes.size(), 1, f) == 1);
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "ov2-datagen: cannot write %s\n", path.c_str());
      return 0;
    }
    entries.push_back({a.name.c_str(), a.bytes.data(), static_cast<u32>(a.bytes.size())});
  }
  std::string archive = outDir + "/" + ArchiveFileName;
  if (WriteArchiveFile(archive.c_str(), entries.data(), static_cast<u32>(entries.size())) == 0) {
    std::fprintf(stderr, "ov2-datagen: cannot write the archive %s\n", archive.c_str());
    return 0;
  }
  return 1;
}

}  // namespace datagen
