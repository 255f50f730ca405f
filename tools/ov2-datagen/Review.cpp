#include "Review.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "ArtSet.h"
#include "FoeArt.h"
#include "PngFile.h"
#include "TableReview.h"
#include "UiArt.h"
#include "core/GameFile.h"
#include "graphics/Font.h"
#include "graphics/J24Sprite.h"
#include "graphics/JpegPicture.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/ScreenImage.h"
#include "graphics/SpriteFile.h"

namespace datagen {
namespace {

constexpr u32 SheetGround = 0x20242C;

// An 0xRRGGBB picture being put together for one PNG file.
struct Sheet {
  i32 width;
  i32 height;
  std::vector<u32> pixels;
  Sheet(i32 w, i32 h, u32 fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  void Put(i32 x, i32 y, u32 c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
  }
};

bool SaveSheet(const std::string& path, const Sheet& s) {
  std::vector<u8> rgb(s.pixels.size() * 3);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    rgb[i * 3] = static_cast<u8>(s.pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<u8>(s.pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<u8>(s.pixels[i]);
  }
  if (WritePngRgb(path, s.width, s.height, rgb) != 0) return true;
  std::fprintf(stderr, "ov2-datagen: cannot write %s\n", path.c_str());
  return false;
}

std::string Stem(const std::string& name) {
  std::string stem = name.substr(name.find_last_of('\\') + 1);
  for (char& c : stem) {
    if (c == '.') c = '_';
  }
  return stem;
}

// Transparent pixels of sheets show as a checker board.
u32 Checker(i32 x, i32 y) { return ((x / 6 + y / 6) & 1) != 0 ? 0x505058 : 0x383840; }

void DrawPicture(Sheet* s, const ImageRecord& img, i32 x0, i32 y0) {
  for (i32 y = 0; y < img.height; ++y) {
    for (i32 x = 0; x < img.width; ++x) s->Put(x0 + x, y0 + y, ScreenPixelRgb(img.pixels, static_cast<u64>(y) * img.width + x));
  }
}

// One ".J24" frame drawn keyed at (x0, y0); on a sheet with the key shown as a checker.
void DrawJ24(Sheet* s, const J24Sprite& sp, i32 frame, i32 x0, i32 y0, bool showKey) {
  if (frame < 0 || frame >= sp.frameCount || sp.frames[frame] == nullptr) return;
  for (i32 y = 0; y < sp.height; ++y) {
    for (i32 x = 0; x < sp.width; ++x) {
      u64 i = static_cast<u64>(y) * sp.width + x;
      if (IsJ24Key(sp, sp.frames[frame], i)) {
        if (showKey) s->Put(x0 + x, y0 + y, Checker(x, y));
        continue;
      }
      s->Put(x0 + x, y0 + y, J24PixelRgb(sp, sp.frames[frame], i));
    }
  }
}

void DrawSpriteFrame(Sheet* s, SpriteObject* obj, i32 frame, i32 x0, i32 y0, bool showKey) {
  if (PrepareSpriteFrame(obj, frame) == 0) return;
  const SpriteFrame& f = obj->frames[frame];
  const u8* px = ReadableFramePixels(obj, frame);
  for (i32 y = 0; y < f.height; ++y) {
    for (i32 x = 0; x < f.width; ++x) {
      u8 v = px[static_cast<size_t>(y) * f.width + x];
      if (v == f.keyIndex) {
        if (showKey) s->Put(x0 + x, y0 + y, Checker(x, y));
        continue;
      }
      s->Put(x0 + x, y0 + y, SpriteIndexRgb(*obj, v));
    }
  }
}

struct Loaded {
  std::vector<std::pair<std::string, ImageRecord>> pictures;
  std::vector<std::pair<std::string, J24Sprite>> ui;
};

const ImageRecord* FindPicture(const Loaded& l, const char* name) {
  for (const auto& p : l.pictures) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

const J24Sprite* FindUi(const Loaded& l, const char* name) {
  for (const auto& p : l.ui) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

// Where the menu code puts a picture: its loaded position, with its y offset scaled.
void UiPosition(const J24Sprite& sp, const char* name, i32* x, i32* y) {
  *x = sp.x;
  *y = sp.y;
  for (const UiPlace& p : UiPlaces()) {
    if (std::string(p.name) == name) *y += static_cast<i32>(std::trunc(p.yOffset * Screen.scale));
  }
}

void Stamp(Sheet* s, const Loaded& l, const char* name, i32 frame) {
  const J24Sprite* sp = FindUi(l, name);
  if (sp == nullptr) return;
  i32 x = 0;
  i32 y = 0;
  UiPosition(*sp, name, &x, &y);
  DrawJ24(s, *sp, frame, x, y, false);
}

bool WriteScreens(const Loaded& l, SpriteObject* prompt, const std::string& dir) {
  i32 w = static_cast<i32>(Screen.width);
  i32 h = static_cast<i32>(Screen.height);
  bool ok = true;
  auto screen = [&](const char* picture, const char* backdrop) {
    Sheet s(w, h, 0);
    if (picture != nullptr && FindPicture(l, picture) != nullptr) DrawPicture(&s, *FindPicture(l, picture), 0, 0);
    if (backdrop != nullptr) Stamp(&s, l, backdrop, 0);
    return s;
  };
  {
    Sheet s = screen("RES\\TGA\\FS_0000.JPG", nullptr);
    Stamp(&s, l, "RES\\UI\\LOADING.J24", 1);
    ok = SaveSheet(dir + "/screen_startup.png", s) && ok;
  }
  {
    Sheet s = screen("RES\\TGA\\F_0000.JPG", nullptr);
    const SpriteFrame& f = prompt->frames[0];
    i32 px = static_cast<i32>(std::trunc(TitlePromptX * Screen.scale)) - f.hotspotX;
    i32 py = static_cast<i32>(std::trunc(TitlePromptY * Screen.scale)) - f.hotspotY;
    DrawSpriteFrame(&s, prompt, 0, px, py, false);
    ok = SaveSheet(dir + "/screen_title.png", s) && ok;
  }
  {
    Sheet s = screen(nullptr, "RES\\UI\\SELGAME.J24");
    const char* items[8] = {"RES\\UI\\MMCONT.J24", "RES\\UI\\MMNEW.J24", "RES\\UI\\MMOPT.J24", "RES\\UI\\MMHSC.J24",
                            "RES\\UI\\MMHE.J24",   "RES\\UI\\MMAB.J24",  "RES\\UI\\MMMORE.J24", "RES\\UI\\MMQU.J24"};
    for (i32 i = 0; i < 8; ++i) Stamp(&s, l, items[i], i == 1 ? 3 : (i == 3 ? 1 : (i == 4 ? 2 : 0)));
    ok = SaveSheet(dir + "/screen_mainmenu.png", s) && ok;
  }
  {
    Sheet s = screen("RES\\TGA\\PF_0000.JPG", nullptr);
    const char* items[5] = {"RES\\UI\\PMTIT.J24", "RES\\UI\\PMRET.J24", "RES\\UI\\PMOPT.J24", "RES\\UI\\PMQM.J24", "RES\\UI\\PMQW.J24"};
    for (i32 i = 0; i < 5; ++i) Stamp(&s, l, items[i], i == 1 ? 3 : (i == 3 ? 1 : 0));
    ok = SaveSheet(dir + "/screen_pause.png", s) && ok;
  }
  {
    Sheet s = screen(nullptr, "RES\\UI\\SELGAME.J24");
    Stamp(&s, l, "RES\\UI\\SELECTM.J24", 0);
    const char* missions[6] = {"RES\\UI\\MISSION1.J24", "RES\\UI\\MISSION2.J24", "RES\\UI\\MISSION3.J24",
                               "RES\\UI\\MISSION4.J24", "RES\\UI\\MISSION5.J24", "RES\\UI\\MISSION6.J24"};
    for (i32 i = 0; i < 6; ++i) Stamp(&s, l, missions[i], i == 1 ? 3 : (i < 3 ? 1 : 0));
    Stamp(&s, l, "RES\\UI\\SKILL.J24", 0);
    Stamp(&s, l, "RES\\UI\\SKILL0.J24", 0);
    Stamp(&s, l, "RES\\UI\\SKILL1.J24", 3);
    Stamp(&s, l, "RES\\UI\\SKILL2.J24", 0);
    Stamp(&s, l, "RES\\UI\\SELHELP.J24", 0);
    Stamp(&s, l, "RES\\UI\\PLAYBUT.J24", 0);
    ok = SaveSheet(dir + "/screen_selectgame.png", s) && ok;
  }
  {
    Sheet s = screen(nullptr, "RES\\UI\\HELP.J24");
    ok = SaveSheet(dir + "/screen_help.png", s) && ok;
  }
  {
    Sheet s = screen(nullptr, "RES\\UI\\SELGAME.J24");
    Stamp(&s, l, "RES\\UI\\LOADGAME.J24", 0);
    ok = SaveSheet(dir + "/screen_loadgame.png", s) && ok;
  }
  return ok;
}

bool LoadFailed(const char* what, const std::string& name) {
  std::fprintf(stderr, "ov2-datagen: %s %s does not load\n", what, name.c_str());
  return false;
}

// A sprite file as a sheet: `columns` frames a row, each cell the size of the largest frame
// with the frame's hotspot on the cell's centre, so the sizes of the distance rows show.
bool WriteSpriteSheet(const char* name, i32 columns, const std::string& dir) {
  static SpriteObject sprite;
  if (LoadSpriteFile(&sprite, name) == 0) return LoadFailed("the sprite", name);
  i32 left = 0, right = 0, up = 0, down = 0;
  for (i32 f = 0; f < sprite.frameCount; ++f) {
    const SpriteFrame& fr = sprite.frames[f];
    left = std::max(left, fr.hotspotX);
    up = std::max(up, fr.hotspotY);
    right = std::max(right, fr.width - fr.hotspotX);
    down = std::max(down, fr.height - fr.hotspotY);
  }
  const i32 cw = left + right + 2;
  const i32 ch = up + down + 2;
  const i32 rows = (sprite.frameCount + columns - 1) / columns;
  Sheet s(2 + columns * cw, 2 + rows * ch, SheetGround);
  for (i32 f = 0; f < sprite.frameCount; ++f) {
    const SpriteFrame& fr = sprite.frames[f];
    const i32 x0 = 2 + (f % columns) * cw;
    const i32 y0 = 2 + (f / columns) * ch;
    for (i32 y = 0; y < ch - 2; ++y) {
      for (i32 x = 0; x < cw - 2; ++x) s.Put(x0 + x, y0 + y, Checker(x, y));
    }
    DrawSpriteFrame(&s, &sprite, f, x0 + left - fr.hotspotX, y0 + up - fr.hotspotY, false);
  }
  FreeSprite(&sprite);
  return SaveSheet(dir + "/" + Stem(name) + ".png", s);
}

}  // namespace

i32 WriteReviewSheets(const std::string& archive, const DisplayMode& mode, const std::string& outDir) {
  if (MountArchive(archive.c_str()) == 0) {
    std::fprintf(stderr, "ov2-datagen: cannot mount %s\n", archive.c_str());
    return 0;
  }
  if (PrepareGameLoaders(mode) == 0) {
    std::fprintf(stderr, "ov2-datagen: the palette of %s does not load\n", archive.c_str());
    UnmountArchive(archive.c_str());
    return 0;
  }
  bool ok = true;
  Loaded loaded;
  for (const char* name : PictureNames()) {
    ImageRecord img{};
    if (LoadJpegImage(&img, name) == 0 || ConvertImageToScreenFormat(&img, &Screen) == 0) {
      ok = LoadFailed("the picture", name);
      FreeImageRecord(&img);
      continue;
    }
    Sheet s(img.width, img.height, 0);
    DrawPicture(&s, img, 0, 0);
    ok = SaveSheet(outDir + "/" + Stem(name) + ".png", s) && ok;
    loaded.pictures.push_back({name, img});
  }
  for (const UiPlace& p : UiPlaces()) {
    J24Sprite sp{};
    bool black = std::string(p.name) == "RES\\UI\\SELGAME.J24" || std::string(p.name) == "RES\\UI\\HELP.J24";
    ResampleFillBlack = black ? 1 : 0;
    i32 got = LoadJ24Asset(&sp, p.name);
    ResampleFillBlack = 0;
    if (got == 0) {
      ok = LoadFailed("the menu picture", p.name);
      continue;
    }
    Sheet s(sp.width * sp.frameCount + 4 * (sp.frameCount + 1), sp.height + 8, SheetGround);
    for (i32 f = 0; f < sp.frameCount; ++f) DrawJ24(&s, sp, f, 4 + f * (sp.width + 4), 4, true);
    ok = SaveSheet(outDir + "/" + Stem(p.name) + ".png", s) && ok;
    loaded.ui.push_back({p.name, sp});
  }
  static SpriteObject prompt;
  if (LoadSpriteFile(&prompt, "RES\\ANIM\\FM_02.IMG") == 0) {
    ok = LoadFailed("the sprite", "RES\\ANIM\\FM_02.IMG");
  } else {
    i32 fw = prompt.frames[0].width;
    i32 fh = prompt.frames[0].height;
    Sheet s(4 + (fw + 4) * 2, 4 + (fh + 4) * ((prompt.frameCount + 1) / 2), SheetGround);
    for (i32 f = 0; f < prompt.frameCount; ++f) DrawSpriteFrame(&s, &prompt, f, 4 + (f % 2) * (fw + 4), 4 + (f / 2) * (fh + 4), true);
    ok = SaveSheet(outDir + "/FM_02_IMG.png", s) && ok;
    ok = WriteScreens(loaded, &prompt, outDir) && ok;
  }
  // The fonts, one strip per row, loaded by the game's font loader (fonts are never scaled).
  {
    Font* fonts[5] = {&BigFont, &MessageFont, &DigitFont1024, &DigitFont800, &DigitFont640};
    i32 width = 8;
    i32 height = 4;
    for (Font* f : fonts) {
      if (LoadFont(f) == 0) {
        ok = LoadFailed("the font", f->path);
        continue;
      }
      width = std::max(width, static_cast<i32>(f->stripWidth) + 8);
      height += static_cast<i32>(f->stripHeight) + 6;
    }
    Sheet s(width, height, 0x101418);
    i32 y = 4;
    for (Font* f : fonts) {
      if (f->stripPixels == nullptr) continue;
      for (u32 py = 0; py < f->stripHeight; ++py) {
        for (u32 px = 0; px < f->stripWidth; ++px) {
          const u8 v = f->stripPixels[py * f->stripWidth + px];
          if (v != 0) s.Put(4 + static_cast<i32>(px), y + static_cast<i32>(py), SpriteIndexRgb(f->strip, v));
        }
      }
      y += static_cast<i32>(f->stripHeight) + 6;
      FreeFont(f);
    }
    ok = SaveSheet(outDir + "/fonts.png", s) && ok;
  }
  // Ball maps, the palette and the blend table (shading levels across, texels down).
  {
    const char* maps[2] = {"RES\\TGA\\BALLMAP.LSC", "RES\\TGA\\BALLMAPR.LSC"};
    Sheet s(4 + 2 * 132, 136, SheetGround);
    for (i32 m = 0; m < 2; ++m) {
      ScreenPicture pic{};
      if (LoadScreenFile(maps[m], nullptr, &pic) == 0) {
        ok = LoadFailed("the ball map", maps[m]);
        continue;
      }
      for (u32 y = 0; y < pic.height; ++y) {
        for (u32 x = 0; x < pic.width; ++x) {
          u8 v = pic.pixels[y * pic.width + x];
          s.Put(4 + m * 132 + static_cast<i32>(x), 4 + static_cast<i32>(y),
                (static_cast<u32>(GamePalette[v * 3]) << 16) | (static_cast<u32>(GamePalette[v * 3 + 1]) << 8) | GamePalette[v * 3 + 2]);
        }
      }
      FreeScreenPicture(&pic);
    }
    ok = SaveSheet(outDir + "/ballmaps.png", s) && ok;
    Sheet pal(16 * 16, 16 * 16, 0);
    for (i32 i = 0; i < 256; ++i) {
      u32 c = (static_cast<u32>(GamePalette[i * 3]) << 16) | (static_cast<u32>(GamePalette[i * 3 + 1]) << 8) | GamePalette[i * 3 + 2];
      for (i32 y = 0; y < 15; ++y) {
        for (i32 x = 0; x < 15; ++x) pal.Put((i % 16) * 16 + x, (i / 16) * 16 + y, c);
      }
    }
    ok = SaveSheet(outDir + "/palette.png", pal) && ok;
  }
  for (const FoeSpriteLayout& f : FoeSpriteLayouts()) ok = WriteSpriteSheet(f.name, f.columns, outDir) && ok;
  for (auto& p : loaded.pictures) FreeImageRecord(&p.second);
  for (auto& p : loaded.ui) FreeJ24Sprite(&p.second);
  FreeSprite(&prompt);
  ok = WriteTableReviewSheets(outDir) != 0 && ok;
  UnmountArchive(archive.c_str());
  return ok ? 1 : 0;
}

}  // namespace datagen
