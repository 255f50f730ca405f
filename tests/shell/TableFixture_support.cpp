#include "TableFixture.h"

#include <algorithm>
#include <cstring>

#include "core/Memory.h"
#include "graphics/BallSprite.h"
#include "graphics/DepthMap.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableAssets.h"
#include "table/TableElement.h"
#include "ui/PictureMenus.h"

namespace {

constexpr u16 TableDepthCode = 8000;
constexpr u32 KeyColour = 0xFF00FF;
constexpr i32 SmallFrame = 8;
constexpr u8 BallIndex = 100;

std::vector<u8> Take(u8* bytes, u32 size, i32 ok) {
  std::vector<u8> out;
  if (ok && bytes != nullptr) out.assign(bytes, bytes + size);
  MemFree(bytes);
  return out;
}

TableCamera PlainCamera() {
  TableCamera c{};
  c.fx = c.fy = 1000.0f;
  c.cx = 512.0f;
  c.cy = 384.0f;
  c.m[0] = c.m[4] = c.m[8] = 1.0f;
  c.m[11] = -1000.0f;
  c.depth16384 = -10.0f;
  c.depth0 = -5000.0f;
  return c;
}

std::vector<u8> PlayfieldDepthFile() {
  DepthMap map{};
  map.width = 1024;
  map.height = 768;
  map.size = 1024u * 768u * 2u;
  map.camera = PlainCamera();
  map.data = static_cast<u16*>(MemAlloc(map.size));
  for (i32 y = 0; y < 768; ++y) {
    for (i32 x = 0; x < 1024; ++x) map.data[y * 1024 + x] = x < NoSurfaceBandWidth ? DepthNoSurface : TableDepthCode;
  }
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeDepthMap(&map, &bytes, &size);
  FreeDepthMap(&map);
  return Take(bytes, size, ok);
}

std::vector<u8> DepthFramesFile(i32 x, i32 y, i32 count) {
  DepthFrames frames{};
  frames.width = frames.height = SmallFrame;
  frames.frameSize = SmallFrame * SmallFrame * 2;
  frames.frameCount = count;
  frames.camera = PlainCamera();
  frames.xOrigin = x;
  frames.yOrigin = y;
  for (i32 k = 0; k < count; ++k) {
    frames.frames[k] = static_cast<u16*>(MemAlloc(static_cast<std::size_t>(frames.frameSize)));
    std::fill(frames.frames[k], frames.frames[k] + SmallFrame * SmallFrame, static_cast<u16>(TableDepthCode + k));
  }
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeDepthFrames(&frames, &bytes, &size);
  FreeDepthFrames(&frames);
  return Take(bytes, size, ok);
}

std::vector<u8> SurfaceMapFile() {
  ScreenPicture map{};
  if (!AllocScreenPicture(&map, 1024, 16)) return {};
  std::memset(map.pixels, 0, map.size);
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeScreenFile(&map, nullptr, &bytes, &size);
  FreeScreenPicture(&map);
  return Take(bytes, size, ok);
}

// An 8-bit SPRITE of count frames of w x h; value(frame, x, y) gives each pixel.
template <typename Fn>
std::vector<u8> SpriteFileOf(i32 count, i32 w, i32 h, Fn value) {
  SpriteObject object{};
  std::memcpy(object.magic, "SPRITE", 7);
  object.version = 1;
  object.bitsPerPixel = 8;
  object.paletteDepth = 1;
  object.paletteCount = 1;
  object.cachedFrame = -1;
  if (!AllocFrameTable(&object, count)) return {};
  for (i32 k = 0; k < count; ++k) {
    SpriteFrame& frame = object.frames[k];
    frame.width = w;
    frame.height = h;
    frame.pixelCount = frame.storedSize = w * h;
    frame.pixels = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(w * h)));
    for (i32 y = 0; y < h; ++y) {
      for (i32 x = 0; x < w; ++x) frame.pixels[y * w + x] = value(k, x, y);
    }
  }
  object.palette = static_cast<u8*>(MemAlloc(SpritePaletteSize));
  for (u32 i = 0; i < 256; ++i) object.palette[i * 3] = object.palette[i * 3 + 1] = object.palette[i * 3 + 2] = static_cast<u8>(i);
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeSpriteFile(&object, SpritePackRaw, 1, nullptr, 0, &bytes, &size);
  FreeSprite(&object);
  return Take(bytes, size, ok);
}

// A raw J24 of count frames of size x size at (x, y); frame k in colour(k).
template <typename Fn>
std::vector<u8> J24FileOf(i32 x, i32 y, i32 count, i32 size, Fn colour) {
  std::vector<u8> rgb(static_cast<std::size_t>(count) * size * size * 3);
  for (i32 k = 0; k < count; ++k) {
    const PictureColour c = colour(k);
    for (i32 i = 0; i < size * size; ++i) {
      u8* p = &rgb[(static_cast<std::size_t>(k) * size * size + i) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  J24FileSource source{};
  source.valueA = source.valueB = 1;
  source.frameWidth = source.frameHeight = size;
  source.x = x;
  source.y = y;
  source.frameCount = count;
  source.storage = J24StorageRaw;
  source.keyColour = KeyColour;
  source.rgb = rgb.data();
  source.quality = 90;
  u8* bytes = nullptr;
  u32 bytesSize = 0;
  const i32 ok = EncodeJ24File(&source, &bytes, &bytesSize);
  return Take(bytes, bytesSize, ok);
}

std::vector<u8> SolidBackground() {
  ImageRecord image{};
  image.width = 1024;
  image.height = 768;
  image.pixelMode = 4;
  image.pixels = MemAlloc(1024u * 768u * 4u);
  const u32 value = (u32{BackgroundColour.r} << 16) | (u32{BackgroundColour.g} << 8) | BackgroundColour.b;
  std::fill(static_cast<u32*>(image.pixels), static_cast<u32*>(image.pixels) + 1024 * 768, value);
  u8* bytes = nullptr;
  u32 size = 0;
  const i32 ok = EncodeJpegImage(&image, 95, &bytes, &size);
  FreeImageRecord(&image);
  return Take(bytes, size, ok);
}

std::vector<NamedFile> BuildTable() {
  std::vector<NamedFile> files;
  files.push_back({PlayfieldDepthFileName, PlayfieldDepthFile()});
  files.push_back({SurfaceMapFileName, SurfaceMapFile()});
  for (i32 i = 0; i < FlipperCount; ++i) {
    const Flipper f = BuiltInFlipper(i);
    files.push_back({f.MaskFile, SpriteFileOf(FlipperPhaseCount, SmallFrame, SmallFrame, [](i32, i32, i32) -> u8 { return 0; })});
    files.push_back({f.AnimationFile, J24FileOf(f.Box.x, f.Box.y, FlipperFrameCount, SmallFrame, [i](i32 k) {
                       return PictureColour{static_cast<u8>(60 + i * 10), static_cast<u8>(k * 8), 120};
                     })});
    files.push_back({f.DepthFile, DepthFramesFile(f.Box.x / 2, f.Box.y / 4, FlipperFrameCount)});
  }
  files.push_back({FlipperLightsFile, J24FileOf(500, 740, FlipperLightsOffFrame + 1, 4, [](i32 k) {
                     return PictureColour{200, 200, static_cast<u8>(k)};
                   })});
  files.push_back({BallSpriteFileName, SpriteFileOf(50, 16, 16, [](i32, i32 x, i32 y) -> u8 {
                     const i32 dx = x - 8, dy = y - 8;
                     return dx * dx + dy * dy < 49 ? BallIndex : 0;
                   })});
  // The elements: kickers in four shades, the displays, the gauges by their frame.
  const PictureColour kicker[] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}};
  files.push_back({"RES\\ANIM\\REBOUNDL.J24", J24FileOf(300, 500, 4, SmallFrame, [&](i32 k) { return kicker[k]; })});
  files.push_back({"RES\\ANIM\\REBOUNDR.J24", J24FileOf(700, 500, 4, SmallFrame, [&](i32 k) { return kicker[k]; })});
  const auto display = [](i32 k) { return PictureColour{static_cast<u8>(DisplayRed(k)), 20, 20}; };
  files.push_back({"RES\\ANIM\\DISPL.J24", J24FileOf(DisplayX, DisplayY, 8, DisplaySize, display)});
  files.push_back({"RES\\ANIM\\DISPR.J24", J24FileOf(1024 - DisplayX - DisplaySize, DisplayY, 8, DisplaySize, display)});
  const char* gauges[] = {"RES\\ANIM\\INDIL.J24", "RES\\ANIM\\INDIR.J24", "RES\\ANIM\\INDILL.J24", "RES\\ANIM\\INDIRR.J24"};
  for (i32 g = 0; g < 4; ++g) {
    files.push_back({gauges[g], J24FileOf(400 + g * 20, 700, 20, SmallFrame, [](i32 k) {
                       return PictureColour{20, static_cast<u8>(k * 12), 20};
                     })});
  }
  // The menu pictures, tiny, in the bottom right corner.
  for (const UiPictureSlot& p : UiPictureSlots) {
    files.push_back({p.file, J24FileOf(1016, 760, 1, 4, [](i32) { return PictureColour{255, 255, 255}; })});
  }
  files.push_back({BackgroundFiles[0], SolidBackground()});
  return files;
}

}  // namespace

const std::vector<NamedFile>& MinimalTableFiles() {
  static const std::vector<NamedFile> files = BuildTable();
  return files;
}
