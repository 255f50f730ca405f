// ov2tool asset png IN OUT.png [--mode W H BPP] [--frame N] [--ball] [--text TEXT]: loads a
// full-screen picture, a SCREEN or IMMASK image, a depth map or depth frames, a palette, a
// SPRITE or ".J24" animation (one frame, or all frames on a sheet), a ball map worn by the
// rolling ball, or a font strip writing a text, through the game's own loaders
// (archive OSTREVA2.DAT in the working directory first, when there is one, then loose
// files), converts it to the pixel format of a display mode as the game does, and writes
// what the player would see as a PNG.
#include <png.h>

#include <csetjmp>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "BallTextSheets.h"
#include "SpriteSheets.h"
#include "ToolCommand.h"
#include "core/GameFile.h"
#include "core/Memory.h"
#include "graphics/DepthMap.h"
#include "graphics/DisplayDevice.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "platform/PixelConversion.h"

namespace {

constexpr const char* kUsage =
    "ov2tool asset png IN OUT.png [--mode W H BPP] [--frame N]   show a .JPG, .LSC, .IMS, .Z16, .ZS2, .PAL, "
    "SPRITE (.IMG, .I00-.I04) or .J24 asset as the player would see it in a display mode (default 1024 768 32); "
    "animations show frame N, or all frames on a sheet; --ball shows the ball sprite wearing the ball map IN at "
    "several poses and sizes, --text the TEXT written in the font strip IN";

// A picture in the screen's format, width x height pixels, rows without gaps.
struct ScreenPixels {
  u32 width;
  u32 height;
  u8* pixels;
};

bool HasExtension(const char* name, const char* ext) {
  const std::size_t n = std::strlen(name), e = std::strlen(ext);
  return n >= e && strcasecmp(name + n - e, ext) == 0;
}

// Colours of a depth code: 0..16384 from black (far) to white (near), no surface a distinct
// blue, anything else magenta.
u32 DepthColour(u16 code) {
  if (code == DepthNoSurface) return 0x0040A0u;
  if (code > 16384) return 0xFF00FFu;
  const u32 v = static_cast<u32>(code) * 255u / 16384u;
  return (v << 16) | (v << 8) | v;
}

// An RGB view of an asset (0x00RRGGBB per pixel), written into the screen's format pixel by
// pixel at its own size.
i32 StoreInScreenFormat(const u32* rgb, u32 width, u32 height, ScreenPixels* out) {
  out->width = width;
  out->height = height;
  out->pixels = static_cast<u8*>(MemAlloc(static_cast<u64>(width) * height * Screen.bytesPerPixel));
  if (out->pixels == nullptr) return 0;
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const u32 c = rgb[static_cast<u64>(y) * width + x];
      WriteScreenPixel(&Screen, out->pixels + (static_cast<u64>(y) * width + x) * Screen.bytesPerPixel,
                       static_cast<i32>(x), static_cast<i32>(y), (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
  }
  return 1;
}

u32* AllocRgb(u32 width, u32 height) { return static_cast<u32*>(MemAlloc(static_cast<u64>(width) * height * 4)); }

int LoadPicture(const char* name, ScreenPixels* out) {
  ImageRecord image = {};
  if (!LoadJpegImage(&image, name)) return ToolFail("asset png: '%s' is not a 1024x768 colour JPEG picture", name);
  if (!ConvertImageToScreenFormat(&image, &Screen)) {
    FreeImageRecord(&image);
    return ToolFail("asset png: cannot convert '%s'", name);
  }
  out->width = static_cast<u32>(image.width);
  out->height = static_cast<u32>(image.height);
  out->pixels = static_cast<u8*>(image.pixels);
  return 0;
}

int LoadScreenImage(const char* name, ScreenPixels* out) {
  u8 palette[PaletteBytes];
  ScreenPicture picture = {};
  if (!LoadScreenFile(name, palette, &picture)) return ToolFail("asset png: '%s' is not a SCREEN file", name);
  u32* rgb = AllocRgb(picture.width, picture.height);
  if (rgb == nullptr) {
    FreeScreenPicture(&picture);
    return ToolFail("asset png: out of memory");
  }
  for (u32 i = 0; i < picture.size; ++i) {
    const u8* e = palette + picture.pixels[i] * 3;
    rgb[i] = (static_cast<u32>(e[0]) << 16) | (static_cast<u32>(e[1]) << 8) | e[2];
  }
  const i32 ok = StoreInScreenFormat(rgb, picture.width, picture.height, out);
  MemFree(rgb);
  FreeScreenPicture(&picture);
  return ok ? 0 : ToolFail("asset png: out of memory");
}

int LoadMask(const char* name, ScreenPixels* out) {
  Image8 mask = {};
  if (!LoadImmaskFile(&mask, name)) return ToolFail("asset png: '%s' is not an IMMASK file", name);
  // Masks are scaled to the screen as the sprite loader scales them: 0 transparent (black),
  // anything else opaque (white).
  if (!RescaleImage8(&mask, &Screen)) {
    FreeImage8(&mask);
    return ToolFail("asset png: cannot rescale '%s'", name);
  }
  u32* rgb = AllocRgb(mask.width, mask.height);
  if (rgb == nullptr) {
    FreeImage8(&mask);
    return ToolFail("asset png: out of memory");
  }
  for (u64 i = 0; i < static_cast<u64>(mask.width) * mask.height; ++i) rgb[i] = mask.pixels[i] ? 0xFFFFFFu : 0u;
  const i32 ok = StoreInScreenFormat(rgb, mask.width, mask.height, out);
  MemFree(rgb);
  FreeImage8(&mask);
  return ok ? 0 : ToolFail("asset png: out of memory");
}

int LoadDepth(const char* name, ScreenPixels* out) {
  DepthMap map = {};
  if (!LoadDepthMap(name, &map)) return ToolFail("asset png: '%s' is not a 1024x768 Z-BUFFER file", name);
  const u32 w = static_cast<u32>(map.width), h = static_cast<u32>(map.height);
  u32* rgb = AllocRgb(w, h);
  if (rgb == nullptr) {
    FreeDepthMap(&map);
    return ToolFail("asset png: out of memory");
  }
  for (u64 i = 0; i < static_cast<u64>(w) * h; ++i) rgb[i] = DepthColour(map.data[i]);
  const i32 ok = StoreInScreenFormat(rgb, w, h, out);
  MemFree(rgb);
  FreeDepthMap(&map);
  return ok ? 0 : ToolFail("asset png: out of memory");
}

int LoadFrames(const char* name, ScreenPixels* out) {
  DepthFrames frames = {};
  if (!LoadDepthFrames(name, &frames)) return ToolFail("asset png: '%s' is not a Z-BUFFERS file", name);
  // The frames side by side, one pixel of the no-surface colour between them.
  const u32 w = static_cast<u32>(frames.width), h = static_cast<u32>(frames.height);
  const u32 n = static_cast<u32>(frames.frameCount);
  const u32 total = n * (w + 1) - 1;
  u32* rgb = AllocRgb(total > 0 ? total : 1, h > 0 ? h : 1);
  if (rgb == nullptr || w == 0 || h == 0) {
    MemFree(rgb);
    FreeDepthFrames(&frames);
    return ToolFail("asset png: '%s' has no pixels at this scale", name);
  }
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < total; ++x) {
      const u32 k = x / (w + 1), fx = x % (w + 1);
      rgb[static_cast<u64>(y) * total + x] = fx == w ? DepthColour(DepthNoSurface) : DepthColour(frames.frames[k][y * w + fx]);
    }
  }
  const i32 ok = StoreInScreenFormat(rgb, total, h, out);
  MemFree(rgb);
  FreeDepthFrames(&frames);
  return ok ? 0 : ToolFail("asset png: out of memory");
}

int LoadSwatch(const char* name, ScreenPixels* out) {
  u8 palette[PaletteBytes] = {};
  if (!LoadPaletteFile(name, palette)) return ToolFail("asset png: '%s' is not a 768-byte palette", name);
  // In the 8-bit mode the palette being looked at is the one shown.
  std::memcpy(GamePalette, palette, PaletteBytes);
  BuildInverseColourTable(GamePalette, InverseColourTable);
  // 16 x 16 cells of 16 x 16 pixels, entry 0 at the top left.
  u32* rgb = AllocRgb(256, 256);
  if (rgb == nullptr) return ToolFail("asset png: out of memory");
  for (u32 y = 0; y < 256; ++y) {
    for (u32 x = 0; x < 256; ++x) {
      const u8* e = palette + ((y / 16) * 16 + x / 16) * 3;
      rgb[y * 256 + x] = (static_cast<u32>(e[0]) << 16) | (static_cast<u32>(e[1]) << 8) | e[2];
    }
  }
  const i32 ok = StoreInScreenFormat(rgb, 256, 256, out);
  MemFree(rgb);
  return ok ? 0 : ToolFail("asset png: out of memory");
}

// What the present shows: the screen-format pixels converted to 0x00RRGGBB by the
// platform's own conversion (the 8-bit mode through the game palette).
u32* PresentedPixels(const ScreenPixels* picture) {
  u32* out = AllocRgb(picture->width, picture->height);
  if (out == nullptr) return nullptr;
  platform::PaletteEntry palette[256];
  for (u32 i = 0; i < 256; ++i) palette[i] = {GamePalette[i * 3], GamePalette[i * 3 + 1], GamePalette[i * 3 + 2], 0};
  u32 lookup[256];
  platform::BuildPaletteLookup(palette, lookup);
  if (!platform::ConvertToXrgb32(Screen.pixelMode, picture->pixels, picture->width * Screen.bytesPerPixel,
                                 picture->width, picture->height, lookup, out, picture->width)) {
    MemFree(out);
    return nullptr;
  }
  return out;
}

// libpng's errors jump back here; nothing in between holds an object with a destructor.
struct PngWrite {
  std::FILE* file;
  png_structp png;
  png_infop info;
  u8* row;
  const u32* shown;
};

int WritePngRows(PngWrite* w, const ScreenPixels* picture) {
  if (setjmp(png_jmpbuf(w->png)) != 0) return 0;
  png_init_io(w->png, w->file);
  png_set_IHDR(w->png, w->info, picture->width, picture->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  for (u32 y = 0; y < picture->height; ++y) {
    for (u32 x = 0; x < picture->width; ++x) {
      const u32 c = w->shown[static_cast<u64>(y) * picture->width + x];
      w->row[x * 3] = static_cast<u8>(c >> 16);
      w->row[x * 3 + 1] = static_cast<u8>(c >> 8);
      w->row[x * 3 + 2] = static_cast<u8>(c);
    }
    png_write_row(w->png, w->row);
  }
  png_write_end(w->png, w->info);
  return 1;
}

int WritePng(const char* path, const ScreenPixels* picture) {
  PngWrite w = {};
  w.file = std::fopen(path, "wb");
  if (w.file == nullptr) return 0;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  w.info = w.png != nullptr ? png_create_info_struct(w.png) : nullptr;
  w.row = static_cast<u8*>(MemAlloc(static_cast<u64>(picture->width) * 3));
  u32* shown = PresentedPixels(picture);
  w.shown = shown;
  int ok = w.png != nullptr && w.info != nullptr && w.row != nullptr && w.shown != nullptr && WritePngRows(&w, picture);
  png_destroy_write_struct(w.png != nullptr ? &w.png : nullptr, w.info != nullptr ? &w.info : nullptr);
  MemFree(w.row);
  MemFree(shown);
  if (std::fclose(w.file) != 0) ok = 0;
  if (!ok) std::remove(path);
  return ok;
}

i32 ParseMode(char** argv, u32* width, u32* height, u32* pixelMode) {
  char* end = nullptr;
  const long w = std::strtol(argv[0], &end, 10);
  if (*end != '\0') return 0;
  const long h = std::strtol(argv[1], &end, 10);
  if (*end != '\0') return 0;
  const long bpp = std::strtol(argv[2], &end, 10);
  if (*end != '\0') return 0;
  i32 resolution = -1;
  for (u32 r = 0; r < ResolutionCount; ++r) {
    if (static_cast<long>(ResolutionWidths[r]) == w && static_cast<long>(ResolutionHeights[r]) == h) {
      resolution = static_cast<i32>(r);
    }
  }
  const i32 mode = bpp == 8 ? 0 : bpp == 15 ? 1 : bpp == 16 ? 2 : bpp == 24 ? 3 : bpp == 32 ? 4 : -1;
  if (resolution < 0 || mode < 0) return 0;
  *width = static_cast<u32>(w);
  *height = static_cast<u32>(h);
  *pixelMode = static_cast<u32>(mode);
  return 1;
}

bool IsSpriteName(const char* name) {
  if (HasExtension(name, ".IMG")) return true;
  for (const char* ext : {".I00", ".I01", ".I02", ".I03", ".I04"}) {
    if (HasExtension(name, ext)) return true;
  }
  return false;
}

int LoadAnimation(const char* name, i32 frame, bool j24, ScreenPixels* out) {
  SheetPixels sheet = {};
  const int status = j24 ? LoadJ24Sheet(name, frame, &sheet) : LoadSpriteSheet(name, frame, &sheet);
  *out = {sheet.width, sheet.height, sheet.pixels};
  return status;
}

// The ball or text view of a ball map or font strip.
int LoadBallOrText(const char* name, bool ball, const char* text, ScreenPixels* out) {
  SheetPixels sheet = {};
  const int status = ball ? LoadBallSheet(name, &sheet) : LoadTextSheet(name, text, &sheet);
  *out = {sheet.width, sheet.height, sheet.pixels};
  return status;
}

int RunAssetPng(const char* in, const char* out, u32 width, u32 height, u32 pixelMode, i32 frame, bool ball,
                const char* text) {
  Screen = {};
  Screen.width = width;
  Screen.height = height;
  Screen.pixelMode = pixelMode;
  InitScreenFormat(&Screen);
  if (!AllocInverseColourTables()) return ToolFail("asset png: out of memory");
  const bool palette = HasExtension(in, ".PAL");
  if (pixelMode == PixelMode8 && !palette) {
    if (!LoadPaletteFile("RES\\TABLES\\P_FIELD.PAL", GamePalette)) {
      return ToolFail("asset png: the 8-bit mode needs the game palette RES\\TABLES\\P_FIELD.PAL");
    }
  }
  BuildInverseColourTable(GamePalette, SavedInverseColourTable);
  RestoreInverseColourTable();

  ScreenPixels picture = {};
  int status;
  if (ball || text != nullptr) {
    status = LoadBallOrText(in, ball, text, &picture);
  } else if (HasExtension(in, ".JPG") || HasExtension(in, ".JPEG")) {
    status = LoadPicture(in, &picture);
  } else if (HasExtension(in, ".LSC")) {
    status = LoadScreenImage(in, &picture);
  } else if (HasExtension(in, ".IMS")) {
    status = LoadMask(in, &picture);
  } else if (HasExtension(in, ".Z16")) {
    status = LoadDepth(in, &picture);
  } else if (HasExtension(in, ".ZS2")) {
    status = LoadFrames(in, &picture);
  } else if (palette) {
    status = LoadSwatch(in, &picture);
  } else if (IsSpriteName(in) || HasExtension(in, ".J24")) {
    status = LoadAnimation(in, frame, HasExtension(in, ".J24"), &picture);
  } else {
    return ToolFail("asset png: '%s': the name must end in .JPG, .LSC, .IMS, .Z16, .ZS2, .PAL, .IMG, .I00 to .I04 or .J24",
                    in);
  }
  if (status != 0) return status;
  const int written = WritePng(out, &picture);
  MemFree(picture.pixels);
  FreeInverseColourTables();
  return written ? 0 : ToolFail("asset png: cannot write '%s'", out);
}

int RunAsset(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "png") != 0) return ToolFail("usage: %s", kUsage);
  if (argc < 4) return ToolFail("usage: %s", kUsage);
  u32 width = 1024, height = 768, pixelMode = PixelMode32;
  i32 frame = -1;
  bool ball = false;
  const char* text = nullptr;
  for (int i = 4; i < argc;) {
    if (std::strcmp(argv[i], "--mode") == 0 && i + 3 < argc) {
      if (!ParseMode(argv + i + 1, &width, &height, &pixelMode)) {
        return ToolFail("asset png: the mode must be 640 480, 800 600 or 1024 768 at 8, 15, 16, 24 or 32 bits");
      }
      i += 4;
    } else if (std::strcmp(argv[i], "--frame") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[i + 1], &end, 10);
      if (*end != '\0' || end == argv[i + 1] || n < 0 || n > 1000000) {
        return ToolFail("asset png: the frame must be a number from 0");
      }
      frame = static_cast<i32>(n);
      i += 2;
    } else if (std::strcmp(argv[i], "--ball") == 0 && text == nullptr) {
      ball = true;
      i += 1;
    } else if (std::strcmp(argv[i], "--text") == 0 && i + 1 < argc && !ball) {
      text = argv[i + 1];
      i += 2;
    } else {
      return ToolFail("usage: %s", kUsage);
    }
  }
  // Like the game: the data archive in the working directory first, then loose files.
  if (DiskFileExists("OSTREVA2.DAT")) MountArchive("OSTREVA2.DAT");
  return RunAssetPng(argv[2], argv[3], width, height, pixelMode, frame, ball, text);
}

ToolCommand kCmdAsset("asset", kUsage, RunAsset);

}  // namespace
