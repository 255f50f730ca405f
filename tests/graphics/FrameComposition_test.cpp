/*
 * Composes scenes of moving sprites with the renderer, which repairs only the changed parts of a
 * buffer where it can, and compares the result with the same scene drawn from nothing.
 * CompositionTest holds two memory buffers that stand for the flip chain: Compose draws into the
 * back one and swaps, Reference builds the wanted picture, and ExpectSamePicture looks for the
 * first difference. PresentTest runs such scenes through RenderFrame on the null back end. They
 * work on globals such as Screen, SpriteInstances, FlipRectRing and FullRedrawCountdown, so the
 * setups put these in a known state and Reference restores what it borrows.
 */
#include "graphics/FrameComposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "SpriteFixtures.h"
#include "core/Memory.h"
#include "graphics/Blitters.h"
#include "graphics/DisplayDevice.h"
#include "graphics/J24Sprite.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"

using namespace spritetest;

namespace {

constexpr u32 kWidth = 64;
constexpr u32 kHeight = 48;
// Extra bytes at the end of each buffer row make the pitch differ from the row length, so mixing
// the two up shows in the picture.
constexpr u32 kPadding = 4;

// A small linear congruential generator. A fixed seed repeats the same sequence, so a failing
// frame can be reproduced, and the shift drops the low 8 bits, which repeat soonest with a modulus
// of 2^32.
struct Rng {
  u32 state;
  u32 Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // Both ends are included: Range(0, 3) takes Next() % 4. hi must not be less than lo, as hi = lo
  // - 1 would divide by zero.
  i32 Range(i32 lo, i32 hi) { return lo + static_cast<i32>(Next() % static_cast<u32>(hi - lo + 1)); }
  bool Chance(u32 percent) { return Next() % 100 < percent; }
};

// Screen-format pixels of one J24 frame from a colour seed; a few key pixels.
void* MakeJ24Frame(i32 w, i32 h, u32 seed) {
  Bytes rgb(static_cast<std::size_t>(w * h * 3));
  for (i32 i = 0; i < w * h; ++i) {
    rgb[i * 3] = static_cast<u8>(seed * 40 + i * 3);
    rgb[i * 3 + 1] = static_cast<u8>(200 - i);
    rgb[i * 3 + 2] = static_cast<u8>(seed * 90);
    if ((i + seed) % 7 == 0) {
      rgb[i * 3] = 255;
      rgb[i * 3 + 1] = 0;
      rgb[i * 3 + 2] = 255;
    }
  }
  // In 24-bit mode a J24 frame gets 4 bytes a pixel, not the screen's 3, so a 10 x 8 frame takes
  // 320 bytes.
  const u32 bytes = Screen.bytesPerPixel == 3 ? 4 : Screen.bytesPerPixel;
  void* frame = MemAlloc(static_cast<std::size_t>(w * h) * bytes);
  u32 key = 0;
  ConvertRgbToScreenFormat(rgb.data(), frame, 0x00FF00FFu, &key, 0, 0, w, h);
  return frame;
}

void MakeJ24(J24Sprite* s, i32 x, i32 y, i32 w, i32 h, i32 frames) {
  // Frames from an earlier use of the slot go first, then the sprite takes over the new ones;
  // TearDown releases them.
  FreeJ24Sprite(s);
  s->x = x;
  s->y = y;
  s->width = w;
  s->height = h;
  s->frameCount = frames;
  for (i32 k = 0; k < frames; ++k) s->frames[k] = MakeJ24Frame(w, h, static_cast<u32>(k + 1));
  u32 key = 0;
  // A single pixel of the key colour goes through the same conversion to learn the key in the
  // screen's format, which must match the values stored in the frames.
  u8 probe[3] = {255, 0, 255};
  u32 word = 0;
  ConvertRgbToScreenFormat(probe, &word, 0x00FF00FFu, &key, 0, 0, 1, 1);
  s->key = key;
}

// Random 8-bit frames with transparent holes (index 0, or the frame key in 8-bit mode).
FrameSpec RandomFrame(Rng& rng, i32 w, i32 h, u8 key) {
  FrameSpec f{w, h, rng.Range(-2, w + 2), rng.Range(-2, h + 2), key, Bytes(static_cast<std::size_t>(w * h))};
  // Colours stay within 10 to 245, away from the key values 0 and 3, so only the chosen fifth or
  // so of the pixels is transparent.
  for (u8& p : f.pixels) p = rng.Chance(20) ? key : static_cast<u8>(rng.Range(10, 245));
  return f;
}

class CompositionTest : public ::testing::Test {
 protected:
  // A screen of one of the game's sizes (scaled below 1024), or by default a small one
  // standing for an unscaled screen.
  void SetUpMode(u32 mode, u32 width = kWidth, u32 height = kHeight) {
    // The old renderer goes before the screen changes and the new one comes after, because the
    // background and layer filled below have the size of the screen.
    ResetSpriteLoaderState();
    ShutdownRenderer();
    SetScreen(width, height, mode, kPadding);
    // The small screen counts as unscaled, so design coordinates are pixels and the tests can
    // state positions directly.
    if (width == kWidth) {
      Screen.scaled = 0;
      Screen.scale = 1.0;
      Screen.inverseScale = 1.0;
    }
    ASSERT_EQ(InitRenderer(), 1);
    // Ring size and index have to match buffers_ and back_: rectangles recorded for one buffer
    // would otherwise repair the other.
    FlipRingSize = 2;
    FlipRingIndex = 0;
    for (FlipRectList& l : FlipRectRing) l.count = 0;
    FullRedrawCountdown = WholesaleRedrawFrames;
    ScreenShakeOffset = {0, 0};
    std::memset(J24RestoreCounters, 0, sizeof J24RestoreCounters);
    const u32 rowBytes = width * Screen.bytesPerPixel;
    // Neighbouring bytes differ by 7 and each row adds 1 to the pattern, so a copy that is off by
    // a column or a row does not match.
    for (u32 i = 0; i < rowBytes * height; ++i) Screen.background[i] = static_cast<u8>(i * 7 + i / rowBytes);
    std::memcpy(Screen.layer, Screen.background, static_cast<std::size_t>(rowBytes) * height);
    // The 0xCD filling makes a part of a buffer that was never drawn stand out, which is also why
    // the countdown above must ask for whole copies at first.
    for (Bytes& b : buffers_) b.assign(static_cast<std::size_t>(Screen.pitch) * height, 0xCD);
  }
  void TearDown() override {
    for (J24Sprite& s : J24Sprites) FreeJ24Sprite(&s);
    // The hook outlives a test, so a later one would draw this test's menu if it stayed set.
    DrawUiScreenHook = nullptr;
    ResetSpriteLoaderState();
    ShutdownRenderer();
    ScreenShakeOffset = {0, 0};
    FullRedrawCountdown = WholesaleRedrawFrames;
  }

  // One frame on the two-buffer chain: compose into the back buffer, then "flip".
  Bytes& Compose() {
    // The caller gets the buffer itself, not a copy: the second Compose after this one draws into
    // it again.
    Bytes& back = buffers_[back_];
    Screen.framePixels = back.data();
    ComposeLockedFrame();
    AdvanceFlipRing();
    back_ ^= 1;
    return back;
  }

  // The same scene drawn from nothing: the background, every visible instance in depth
  // order (greater depth later, the lower index later among equals), shifted as a shaken
  // frame is, then the menu screen unshifted.
  const Bytes& Reference() {
    const u32 bpp = Screen.bytesPerPixel;
    const u32 width = Screen.width;
    const u32 height = Screen.height;
    const u32 rowBytes = width * bpp;
    const u32 savedPitch = Screen.pitch;
    u8* const savedTarget = Screen.renderTarget;
    u8* const savedFrame = Screen.framePixels;
    const i32 savedCountdown = FullRedrawCountdown;
    FullRedrawCountdown = 1 << 20;  // the reference records no rectangles
    // The composer clamps the shake to 32 either way, and this may run before it does, so the raw
    // offset is clamped here too.
    const i32 dx = std::clamp(ScreenShakeOffset.dx, -32, 32);
    const i32 dy = std::clamp(ScreenShakeOffset.dy, -32, 32);
    Bytes& canvas = canvas_;
    canvas.assign(Screen.background, Screen.background + static_cast<std::size_t>(rowBytes) * height);
    std::vector<i32> order;
    for (i32 i = 0; i < SpriteInstanceCount; ++i) {
      if (SpriteInstances[i].depth > 0) order.push_back(i);
    }
    // Drawing runs from back to front, so what comes last is on top. With depth 7 for both 300 and
    // 200, 300 is drawn first and 200 covers it.
    std::stable_sort(order.begin(), order.end(), [](i32 a, i32 b) {
      if (SpriteInstances[a].depth != SpriteInstances[b].depth) return SpriteInstances[a].depth < SpriteInstances[b].depth;
      return a > b;
    });
    // The canvas has no padding, so the pitch is the bare row length while it is drawn, and the
    // frame's own pitch returns before the menu hook runs.
    Screen.pitch = rowBytes;
    Screen.renderTarget = canvas.data();
    for (i32 i : order) DrawThroughColourTable(&SpriteInstances[i]);
    Bytes& out = reference_;
    out.assign(static_cast<std::size_t>(savedPitch) * height, 0);
    const i32 w = static_cast<i32>(width);
    // Target column x shows canvas column x + dx. On a 64-wide screen dx = 3 fills columns 0 to 60
    // and dx = -2 fills 2 to 63; the rest keep the zeros of out, which are the black edges.
    const i32 first = std::max(0, -dx);            // the first target column inside the canvas
    const i32 last = std::min(w, w - dx);          // one past the last
    for (i32 y = 0; y < static_cast<i32>(height); ++y) {
      const i32 sy = y + dy;
      if (sy < 0 || sy >= static_cast<i32>(height) || last <= first) continue;
      std::memcpy(&out[static_cast<std::size_t>(y) * savedPitch + first * bpp],
                  &canvas[static_cast<std::size_t>(sy) * rowBytes + (first + dx) * bpp],
                  static_cast<std::size_t>(last - first) * bpp);
    }
    Screen.pitch = savedPitch;
    Screen.framePixels = out.data();
    Screen.renderTarget = out.data();
    if (DrawUiScreenHook != nullptr) DrawUiScreenHook();
    Screen.framePixels = savedFrame;
    Screen.renderTarget = savedTarget;
    FullRedrawCountdown = savedCountdown;
    return out;
  }

  // One instance drawn the plain way: its frame's indices through the colour table, one
  // pixel at a time, with no copy of the frame kept anywhere.
  static void DrawThroughColourTable(SpriteInstance* s) {
    SpriteObject* sprite = s->sprite;
    if (sprite == nullptr || sprite->frames == nullptr || s->frame < 0 || s->frame >= sprite->frameCount) return;
    const SpriteFrame& f = sprite->frames[s->frame];
    // The hotspot is the point of the frame that lies on the instance's position: a hotspot of 5,
    // 5 at 20, 20 puts the top left corner at 15, 15.
    const Rect rect = {s->x - f.hotspotX, s->y - f.hotspotY, s->x - f.hotspotX + f.width, s->y - f.hotspotY + f.height};
    AddFlipRect(&rect);
    // An instance's own table takes precedence over the sprite's colours. The table and the clip
    // rectangle are globals rather than arguments of the blitters, so both are set before drawing.
    CurrentColourTable = s->colourTable != nullptr ? s->colourTable : sprite->screenColours;
    DrawClipRect = {s->clipLeft, s->clipTop, s->clipRight, s->clipBottom};
    const u8* pixels = f.pixels;
    if (s->ball) {
      // A ball is textured from raw pixels into the scratch buffer, so without either of them
      // nothing is drawn. A radius of 0 leaves the frame's own pixels.
      if (sprite->ballScratch == nullptr || sprite->packMode != SpritePackRaw) return;
      if (s->ballPose.radius > 0) {
        ApplyBallTexture(f.width, f.height, f.pixels, f.keyIndex, sprite->ballScratch, &s->ballPose);
        pixels = sprite->ballScratch;
      }
    } else {
      if (sprite->packMode != SpritePackRaw && !PrepareInstanceFrame(s)) return;
      pixels = ReadableFramePixels(sprite, s->frame);
    }
    const u32 w = static_cast<u32>(f.width);
    const u32 h = static_cast<u32>(f.height);
    if (s->depthTest) {
      BlitIndexedZBuffered(rect.left, rect.top, w, h, pixels, Screen.renderTarget, s->depthMap, f.keyIndex, s->depth);
    } else {
      BlitIndexed(rect.left, rect.top, w, h, pixels, Screen.renderTarget, f.keyIndex);
    }
  }

  // Visible bytes only; the pitch padding is not part of the picture.
  void ExpectSamePicture(const Bytes& got, const Bytes& want, const std::string& what) {
    const u32 rowBytes = Screen.width * Screen.bytesPerPixel;
    for (u32 y = 0; y < Screen.height; ++y) {
      const int diff = std::memcmp(&got[y * Screen.pitch], &want[y * Screen.pitch], rowBytes);
      if (diff != 0) {
        u32 x = 0;
        while (got[y * Screen.pitch + x] == want[y * Screen.pitch + x]) ++x;
        // FAIL leaves only this function, so callers that must stop at the first bad frame test
        // HasFailure() themselves.
        FAIL() << what << ": row " << y << " differs from byte " << x;
      }
    }
  }

  // Three sprites: raw with frames of several sizes, packed, and delta; frame sizes times n.
  void MakeSprites(Rng& rng, i32 n = 1) {
    const u8 key = Screen.pixelMode == PixelMode8 ? 3 : 0;
    MakeSprite(&SpriteObjects[0],
               {RandomFrame(rng, 5 * n, 7 * n, key), RandomFrame(rng, 9 * n, 4 * n, key), RandomFrame(rng, 12 * n, 12 * n, key)});
    MakeSprite(&SpriteObjects[1], {RandomFrame(rng, 16 * n, 10 * n, key), RandomFrame(rng, 16 * n, 10 * n, key)});
    std::vector<FrameSpec> delta;
    for (i32 k = 0; k < 5; ++k) {
      FrameSpec f = SquareFrame(10 * n, 10 * n, key, static_cast<u8>(40 + k), k * n, k * n, 5 * n, key);
      f.hotspotX = 5 * n;
      f.hotspotY = 5 * n;
      delta.push_back(f);
    }
    MakeSprite(&SpriteObjects[2], delta);
    ASSERT_EQ(RepackFrames(&SpriteObjects[1], 1), 1);
    ASSERT_EQ(RepackFrames(&SpriteObjects[2], 2), 1);
    for (i32 i = 0; i < 3; ++i) ASSERT_EQ(BuildHiColourPalette(&SpriteObjects[i].screenColours, SpriteObjects[i].palette), 1);
    // Sprite 0 serves the balls. Its scratch holds its largest frame, 12n by 12n, which is 144 * n
    // * n bytes; a larger frame there needs a larger scratch.
    SpriteObjects[0].ballScratch = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(144 * n * n)));
  }

  Bytes buffers_[2];
  i32 back_ = 0;
  Bytes canvas_;     // the reference's work, kept from frame to frame
  Bytes reference_;
};

// The strongest check of the composition: after every frame of a long random scene the
// back buffer shows exactly what drawing the scene from nothing gives. Every pixel mode on
// a small screen (dense overlaps) and on the game's three screen sizes (scaled positions).
class EveryFrame : public CompositionTest, public ::testing::WithParamInterface<std::tuple<u32, u32>> {};

TEST_P(EveryFrame, EqualsAFromScratchRender) {
  // The hook below captures nothing, so the menu sprite and its switch have to be static to be
  // reached from it.
  static J24Sprite* menu = &J24Sprites[4];
  static u32 menuShown = 0;
  const u32 mode = std::get<0>(GetParam());
  const u32 width = std::get<1>(GetParam());
  const u32 height = width * 3 / 4;
  SetUpMode(mode, width, height);
  // Sizes grow with the screen; positions are design coordinates covering it.
  const i32 n = std::max<i32>(1, static_cast<i32>(width) / 256);
  const f64 design = 1.0 / Screen.scale;
  const i32 w = static_cast<i32>(width);
  const i32 h = static_cast<i32>(height);
  Rng rng{mode * 977u + width * 13u + 5};
  MakeSprites(rng, n);
  MakeJ24(&J24Sprites[3], 20 * n, 30 * n, 10 * n, 8 * n, 3);  // a table element drawn into the background
  MakeJ24(&J24Sprites[5], -4 * n, h - 8 * n, 12 * n, 12 * n, 2);  // one partly off the screen
  MakeJ24(menu, w - 24 * n, 2, 12 * n, 6 * n, 2);               // a menu picture drawn over every frame
  menuShown = 0;
  DrawUiScreenHook = [] {
    if (menuShown) DrawJ24IntoFrame(menu);
  };
  std::vector<u16> depthMap(static_cast<std::size_t>(w) * h);
  // The random depths of 100 to 300 fall on both sides of the left half's 200 and stay below the
  // right half's 32768, so both outcomes of the depth test can occur.
  for (std::size_t i = 0; i < depthMap.size(); ++i) depthMap[i] = static_cast<i32>(i % w) < w / 2 ? 200 : 32768;
  u16 tint16[256];
  u32 tint32[256];
  for (u32 i = 0; i < 256; ++i) {
    tint16[i] = static_cast<u16>(0x0421u * (i & 15));
    tint32[i] = 0x00010101u * i;
  }
  // The random pick below uses Range(0, 16) for these 17 entries, so the two have to change
  // together.
  const i32 instances[] = {0, 1, 2, 100, 101, 102, 103, 104, 200, 201, 250, 251, 252, 253, 360, 400, 1023};
  for (i32 index : instances) {
    SpriteInstance& s = SpriteInstances[index];
    SetInstanceSprite(&SpriteObjects[index % 3], &s);
    if (index < 3) {
      // A ball needs raw frames and a scratch buffer, which only sprite 0 has, so the first three
      // instances are moved to it.
      SetInstanceSprite(&SpriteObjects[0], &s);
      SetInstanceBallFlags(&s, 1);
    }
    if (index == 101 || index == 251) SetInstanceZBuffer(&s, depthMap.data());
  }
  i32 shakeFrames = 0;
  for (i32 frame = 0; frame < 300; ++frame) {
    for (i32 k = rng.Range(0, 6); k > 0; --k) {
      SpriteInstance& s = SpriteInstances[instances[rng.Range(0, 16)]];
      switch (rng.Range(0, 7)) {
        case 0:
        case 1:
          // Positions reach past the screen's edges, and a depth of 0 or less hides the instance.
          SetInstancePosition(&s, static_cast<i32>(rng.Range(-14 * n, w + 6) * design),
                              static_cast<i32>(rng.Range(-14 * n, h + 8) * design), rng.Range(-1, 6));
          break;
        case 2:
          SetInstanceFrame(&s, rng.Range(0, 4));
          break;
        case 3:
          AdvanceInstanceFrame(&s);
          break;
        case 4:
          HideInstance(&s);
          break;
        case 5:
          SetInstanceDepth(&s, rng.Range(100, 300));
          break;
        case 6:
          s.colourTable = s.colourTable != nullptr ? nullptr
                          : Screen.bytesPerPixel == 2 ? static_cast<const void*>(tint16)
                                                      : static_cast<const void*>(tint32);
          MarkInstanceDirty(&s);
          break;
        default:
          s.clipLeft = rng.Range(0, 20 * n);
          s.clipBottom = rng.Range(20 * n, h - 1);
          break;
      }
    }
    // These draws change the background itself, so the composer has to bring the new parts into
    // both buffers.
    if (rng.Chance(12)) {
      J24Sprite& element = J24Sprites[rng.Chance(50) ? 3 : 5];
      SetJ24Frame(&element, rng.Range(0, 3));
      DrawJ24IntoBackground(&element);
    }
    if (rng.Chance(4)) FullRedrawCountdown = WholesaleRedrawFrames;
    if (rng.Chance(5)) menuShown ^= 1;
    if (rng.Chance(2)) SetJ24Frame(menu, rng.Range(0, 1));
    if (shakeFrames == 0 && rng.Chance(6)) shakeFrames = rng.Range(1, 5);
    if (shakeFrames > 0) {
      --shakeFrames;
      // Offsets up to 40 go beyond the clamp of 32, and runs of 1 to 5 shaken frames test the way
      // into whole redraws and back to partial ones.
      ScreenShakeOffset = {rng.Range(-40, 40), rng.Chance(30) ? 0 : rng.Range(-6, 6)};
    } else {
      ScreenShakeOffset = {0, 0};
    }
    const Bytes& want = Reference();
    const Bytes& got = Compose();
    ExpectSamePicture(got, want, "frame " + std::to_string(frame));
    if (HasFatalFailure() || HasFailure()) return;
  }
  for (i32 i = 0; i < 3; ++i) FreeSprite(&SpriteObjects[i]);
  // The instances point to the local depth map and colour tables, so they are reset before these
  // go out of scope.
  ResetSpriteInstances();
}

std::string ModeAndWidthName(const ::testing::TestParamInfo<std::tuple<u32, u32>>& info) {
  // Indexed by pixel mode, so the order must follow the PixelMode values. Test names may hold only
  // letters, digits and underscores; mode 2 at 800 gives Bits16Width800.
  const char* const depths[] = {"8", "15", "16", "24", "32"};
  return std::string("Bits") + depths[std::get<0>(info.param)] + "Width" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(ModesAndWidths, EveryFrame,
                         ::testing::Combine(::testing::Range<u32>(0, PixelModeCount),
                                            ::testing::Values(kWidth, 640u, 800u, 1024u)),
                         ModeAndWidthName);

// Frames are drawn in the high-colour modes from copies in the screen's format: pixels,
// a sprite's colours and an instance's own colour table changed in place, and a sprite
// loaded again into the same slot, show at once.
class EveryMode : public CompositionTest, public ::testing::WithParamInterface<u32> {};

TEST_P(EveryMode, ChangesInPlaceShowInTheNextFrame) {
  const u32 mode = GetParam();
  SetUpMode(mode);
  const u8 key = mode == PixelMode8 ? 3 : 0;
  Rng rng{mode + 77u};
  auto makeAll = [&] {
    for (i32 i = 0; i < 2; ++i) FreeSprite(&SpriteObjects[i]);
    MakeSprite(&SpriteObjects[0], {RandomFrame(rng, 37, 9, key), RandomFrame(rng, 21, 5, key)});
    MakeSprite(&SpriteObjects[1], {RandomFrame(rng, 33, 6, key), RandomFrame(rng, 33, 6, key)});
    ASSERT_EQ(RepackFrames(&SpriteObjects[1], 1), 1);
    for (i32 i = 0; i < 2; ++i) ASSERT_EQ(BuildHiColourPalette(&SpriteObjects[i].screenColours, SpriteObjects[i].palette), 1);
  };
  u16 tint16[256];
  u32 tint32[256];
  for (u32 i = 0; i < 256; ++i) {
    tint16[i] = static_cast<u16>(i * 0x0101u);
    tint32[i] = 0x00030507u * i;
  }
  const void* tint = Screen.bytesPerPixel == 2 ? static_cast<const void*>(tint16) : static_cast<const void*>(tint32);
  // Sprites made (again) in slots 0 and 1, two instances of each, one of them tinted.
  auto loadAndPlace = [&] {
    makeAll();
    for (i32 k = 0; k < 4; ++k) {
      SpriteInstance& s = SpriteInstances[250 + k];
      // Instances 250 and 251 show sprite 0, 252 and 253 show sprite 1, and the odd ones carry the
      // tint, so raw and packed frames each appear with and without it.
      SetInstanceSprite(&SpriteObjects[k / 2], &s);
      SetInstancePosition(&s, 3 + 7 * k, 4 + 9 * k, 10 + k);
      s.colourTable = k % 2 == 1 ? tint : nullptr;
    }
  };
  loadAndPlace();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"raw pixels",
       [&] {
         SpriteFrame& f = SpriteObjects[0].frames[0];
         // Every third pixel changes in place, some from key to colour and some back, so
         // transparent holes open and close without a call that tells the renderer.
         for (i32 i = 0; i < f.pixelCount; i += 3) f.pixels[i] = f.pixels[i] == key ? 77 : (i % 2 ? key : 200);
       }},
      {"a sprite's colours",
       [&] {
         if (SpriteObjects[0].screenColours == nullptr) return;
         if (Screen.bytesPerPixel == 2) {
           for (i32 i = 0; i < 256; i += 2) static_cast<u16*>(SpriteObjects[0].screenColours)[i] ^= 0x1234;
         } else {
           for (i32 i = 0; i < 256; i += 2) static_cast<u32*>(SpriteObjects[0].screenColours)[i] ^= 0x123456;
         }
       }},
      {"an instance's colour table",
       [&] {
         for (u32 i = 0; i < 256; ++i) {
           tint16[i] = static_cast<u16>(~tint16[i]);
           tint32[i] = 0x00FFFFFFu - tint32[i];
         }
       }},
      {"other frames, raw and packed",
       [&] {
         SetInstanceFrame(&SpriteInstances[250], 1);
         SetInstanceFrame(&SpriteInstances[252], 1);
       }},
      {"sprites loaded again", [&] { loadAndPlace(); }},
  };
  for (const Change& change : changes) {
    change.apply();
    // Three frames reach both buffers and then the first one again, so a change shown in only one
    // of them is caught.
    for (i32 frame = 0; frame < 3; ++frame) {
      const Bytes& want = Reference();
      ExpectSamePicture(Compose(), want, std::string(change.what) + ", frame " + std::to_string(frame));
      if (HasFailure()) return;
    }
  }
  for (i32 i = 0; i < 2; ++i) FreeSprite(&SpriteObjects[i]);
  ResetSpriteInstances();
}

std::string ModeName(const ::testing::TestParamInfo<u32>& info) {
  const char* const depths[] = {"8", "15", "16", "24", "32"};
  return std::string("Bits") + depths[info.param];
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::Range<u32>(0, PixelModeCount), ModeName);

TEST_F(CompositionTest, AWholesaleChangeCopiesTheWholeBackgroundThreeTimes) {
  SetUpMode(PixelMode8);
  FullRedrawCountdown = 3;
  const std::size_t probe = 20 * Screen.pitch + 30;  // no sprite ever touches it
  for (i32 frame = 0; frame < 4; ++frame) {
    // The mark survives only if the composer leaves this pixel alone. The countdown of 3 gives
    // three whole copies and reads 2, 1, 0 after them, so the fourth frame keeps 0x5A.
    buffers_[back_][probe] = 0x5A;
    const Bytes& got = Compose();
    EXPECT_EQ(got[probe], frame < 3 ? Screen.background[20 * kWidth + 30] : 0x5A) << frame;
    EXPECT_EQ(FullRedrawCountdown, std::max(0, 2 - frame));
  }
}

TEST_F(CompositionTest, ADrawnSpriteIsRepairedInWholeWordsAndARowBelow) {
  SetUpMode(PixelMode8);
  MakeSprite(&SpriteObjects[0], {FrameSpec{6, 2, 0, 0, 0, Bytes(12, 99)}});
  SpriteInstance& s = SpriteInstances[250];
  SetInstanceSprite(&SpriteObjects[0], &s);
  SetInstancePosition(&s, 5, 10, 1);
  FullRedrawCountdown = 0;
  Compose();  // buffer 0: sprite drawn at columns 5..10, rows 10..11
  Compose();  // buffer 1
  HideInstance(&s);
  // Mark buffer 0 all over; the next frame into it repairs columns 4..11, rows 10..12.
  std::fill(buffers_[0].begin(), buffers_[0].end(), 0xEE);
  const Bytes& got = Compose();
  for (u32 y = 8; y < 15; ++y) {
    for (u32 x = 0; x < 16; ++x) {
      const bool repaired = y >= 10 && y <= 12 && x >= 4 && x <= 11;
      EXPECT_EQ(got[y * Screen.pitch + x], repaired ? Screen.background[y * kWidth + x] : 0xEE) << x << "," << y;
    }
  }
  EXPECT_EQ(FlipRectRing[0].count, 0) << "a repaired buffer's list starts again";
  // Buffer 1 still holds the drawn sprite, so its rectangle waits until that buffer comes round.
  EXPECT_EQ(FlipRectRing[1].count, 1);
}

TEST_F(CompositionTest, EqualDepthsPutTheLowerIndexOnTopAndDepthZeroHides) {
  SetUpMode(PixelMode8);
  MakeSprite(&SpriteObjects[0], {FrameSpec{4, 4, 0, 0, 0, Bytes(16, 50)}});
  MakeSprite(&SpriteObjects[1], {FrameSpec{4, 4, 0, 0, 0, Bytes(16, 60)}});
  SetInstanceSprite(&SpriteObjects[0], &SpriteInstances[300]);
  SetInstanceSprite(&SpriteObjects[1], &SpriteInstances[200]);
  SetInstancePosition(&SpriteInstances[300], 10, 10, 7);
  SetInstancePosition(&SpriteInstances[200], 12, 12, 7);
  // The 4 x 4 sprites at 10, 10 and 12, 12 overlap in columns and rows 12 and 13, so pixel 13, 13
  // shows which is on top and 10, 10 belongs to instance 300 alone.
  const Bytes& first = Compose();
  EXPECT_EQ(first[13 * Screen.pitch + 13], 60) << "instance 200 over 300";
  EXPECT_EQ(first[10 * Screen.pitch + 10], 50);
  EXPECT_EQ(DrawOrderCount, 2);
  EXPECT_EQ(DrawOrder[0].index, 300);
  // A deeper instance goes on top whatever its index.
  SetInstanceDepth(&SpriteInstances[300], 8);
  EXPECT_EQ(Compose()[13 * Screen.pitch + 13], 50);
  // Depth 0: not drawn, not counted, and the layer is not restored under a ball there;
  // at depth 1 it is.
  SpriteInstance& ball = SpriteInstances[300];
  SetInstanceBallFlags(&ball, 1);
  SpriteObjects[0].ballScratch = static_cast<u8*>(MemAlloc(16));
  SetInstancePosition(&ball, 40, 30, 0);
  // Pixel 41, 31 lies inside the ball's 4 x 4 frame at 40, 30, and the 0x77 put into the layer
  // shows whether the composer restores it.
  const std::size_t under = 31 * kWidth + 41;
  Screen.layer[under] = 0x77;
  const Bytes& third = Compose();
  EXPECT_EQ(DrawOrderCount, 1);
  EXPECT_EQ(third[10 * Screen.pitch + 10], Screen.background[10 * kWidth + 10]);
  EXPECT_EQ(Screen.layer[under], 0x77);
  SetInstanceDepth(&ball, 1);
  const Bytes& fourth = Compose();
  EXPECT_EQ(Screen.layer[under], Screen.background[under]);
  EXPECT_EQ(fourth[31 * Screen.pitch + 41], 50);
}

TEST_F(CompositionTest, ShakesAreClampedAndLeaveBlackEdges) {
  SetUpMode(PixelMode32);
  struct Case {
    i32 dx, dy, clampedDx, clampedDy;
  };
  for (const Case c : {Case{40, 0, 32, 0}, Case{3, 0, 3, 0}, Case{-2, -50, -2, -32}, Case{0, 5, 0, 5}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    ScreenShakeOffset = {c.dx, c.dy};
    const Bytes& got = Compose();
    EXPECT_EQ(ScreenShakeOffset.dx, c.clampedDx);
    EXPECT_EQ(ScreenShakeOffset.dy, c.clampedDy);
    // A shifted picture can't be repaired by rectangles of the unshifted one, so each buffer of
    // the ring is due a whole copy afterwards.
    EXPECT_EQ(FullRedrawCountdown, static_cast<i32>(FlipRingSize));
    for (i32 y = 0; y < static_cast<i32>(kHeight); ++y) {
      for (i32 x = 0; x < static_cast<i32>(kWidth); ++x) {
        u32 pixel;
        std::memcpy(&pixel, &got[y * Screen.pitch + x * 4], 4);
        // The picture is read at x + dx: with dx = 3 the columns 61 to 63 have no source and must
        // be black.
        const i32 sx = x + c.clampedDx;
        const i32 sy = y + c.clampedDy;
        const bool outside = sx < 0 || sy < 0 || sx >= static_cast<i32>(kWidth) || sy >= static_cast<i32>(kHeight);
        u32 want = 0;
        if (!outside) std::memcpy(&want, Screen.background + (sy * kWidth + sx) * 4, 4);
        ASSERT_EQ(pixel, want) << x << "," << y;
      }
    }
  }
}

TEST_F(CompositionTest, AFullListTurnsIntoWholeCopies) {
  SetUpMode(PixelMode565);
  Rng rng{99};
  MakeSprites(rng);
  SpriteInstance& s = SpriteInstances[100];
  SetInstanceSprite(&SpriteObjects[1], &s);
  SetInstancePosition(&s, 20, 20, 3);
  FullRedrawCountdown = 0;
  // A shaken frame leaves the sprite in the layer, then the current list overflows.
  ScreenShakeOffset = {2, 0};
  Compose();
  ScreenShakeOffset = {0, 0};
  const Rect r = {1, 1, 2, 2};
  // Fills the current buffer's list exactly to its limit, so the single call after the check is
  // the one that overflows.
  for (i32 i = FlipRectRing[FlipRingIndex].count; i < FlipRectListSize; ++i) AddFlipRect(&r);
  ASSERT_EQ(FlipRectRing[FlipRingIndex].count, FlipRectListSize);
  AddFlipRect(&r);
  // On overflow the rectangles of both buffers are dropped, and one whole copy for each buffer of
  // the ring takes their place.
  for (const FlipRectList& l : FlipRectRing) EXPECT_EQ(l.count, 0);
  EXPECT_EQ(FullRedrawCountdown, static_cast<i32>(FlipRingSize));
  // The next frames (moving the sprite away, then shaking again) are still right.
  SetInstancePosition(&s, 40, 30, 3);
  for (i32 frame = 0; frame < 4; ++frame) {
    // Frames 0 and 1 use up the two whole copies, and the shake from frame 2 on checks the shifted
    // picture after the overflow.
    if (frame == 2) ScreenShakeOffset = {-3, 1};
    const Bytes& want = Reference();
    ExpectSamePicture(Compose(), want, "frame " + std::to_string(frame));
  }
}

}  // namespace

namespace {

platform::LResult Quiet(platform::WindowHandle, u32, platform::WParam, platform::LParam) { return 0; }

// The same composition on the platform's real flip chain (null back end): each presented
// frame is the scene drawn from nothing.
class PresentTest : public CompositionTest {
 protected:
  void SetUp() override {
    // The order matters: the back end before the window, the window before the display, and the
    // video mode before the renderer, whose background and layer take the screen's size.
    platform::null::Install();
    Screen = {};
    ASSERT_NE(platform::CreateMainWindow("TestClass", "test", 640, 480, Quiet), platform::NoWindow);
    ASSERT_EQ(InitDirectDraw(), 1);
    ASSERT_EQ(SetVideoMode(640, 480, 32), 1);
    ResetSpriteLoaderState();
    ASSERT_EQ(InitRenderer(), 1);
    for (u32 i = 0; i < 640 * 480; ++i) reinterpret_cast<u32*>(Screen.background)[i] = (i * 2654435761u) & 0xFFFFFF;
    std::memcpy(Screen.layer, Screen.background, 640 * 480 * 4);
    FlipRingIndex = 0;
    for (FlipRectList& l : FlipRectRing) l.count = 0;
    FullRedrawCountdown = WholesaleRedrawFrames;
  }
  void TearDown() override {
    CompositionTest::TearDown();
    ShutdownDirectDraw();
    Screen = {};
  }
  // The presented picture against the reference, whose rows are Screen.pitch apart.
  void ExpectPresented(const Bytes& want, const std::string& what) {
    u32 w = 0, h = 0;
    const u32* shown = platform::null::LastFrame(&w, &h);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(w, 640u);
    for (u32 y = 0; y < h; ++y) {
      for (u32 x = 0; x < w; ++x) {
        u32 p;
        std::memcpy(&p, &want[y * Screen.pitch + x * 4], 4);
        if (shown[y * w + x] != p) FAIL() << what << ": pixel " << x << "," << y;
      }
    }
  }
};

TEST_F(PresentTest, PresentedFramesEqualAFromScratchRender) {
  Rng rng{4242};
  MakeSprites(rng);
  const i32 instances[] = {0, 100, 101, 250, 251, 252};
  for (i32 index : instances) SetInstanceSprite(&SpriteObjects[index % 3], &SpriteInstances[index]);
  for (i32 frame = 0; frame < 40; ++frame) {
    for (i32 index : instances) {
      if (rng.Chance(60)) {
        // These are design coordinates: on this 640-wide screen they are scaled by 0.625, so 1024
        // is the right edge. Depth 0 hides the instance.
        SetInstancePosition(&SpriteInstances[index], rng.Range(-20, 1040), rng.Range(-20, 780), rng.Range(0, 4));
      }
      if (rng.Chance(30)) AdvanceInstanceFrame(&SpriteInstances[index]);
    }
    ScreenShakeOffset = frame % 9 == 4 ? ShakeOffset{3, -2} : ShakeOffset{0, 0};
    ASSERT_EQ(RenderFrame(), 1);
    // The reference is drawn after the frame: same scene, and Screen.pitch is the lock's.
    EXPECT_GE(Screen.pitch, 640u * 4 + platform::null::PitchPadding);
    ExpectPresented(Reference(), "frame " + std::to_string(frame));
    if (HasFailure()) return;
  }
}

TEST_F(PresentTest, ALostDisplayIsRestoredAndRedrawnWhole) {
  for (i32 i = 0; i < 4; ++i) ASSERT_EQ(RenderFrame(), 1);
  EXPECT_EQ(FullRedrawCountdown, 0);
  platform::null::LoseDisplay();
  const i32 index = FlipRingIndex;
  ASSERT_EQ(RenderFrame(), 1);
  EXPECT_EQ(FlipRingIndex, index == 0 ? 1 : 0);
  // The loss starts the countdown afresh, and the frame just drawn has taken one from it.
  EXPECT_EQ(FullRedrawCountdown, WholesaleRedrawFrames - 1);
  ExpectPresented(Reference(), "after the restore");
}

TEST_F(PresentTest, AFailedLockDrawsNothingAndKeepsTheRing) {
  ASSERT_EQ(RenderFrame(), 1);
  const i32 index = FlipRingIndex;
  const u32 presents = platform::null::PresentCount();
  // With the display shut down the frame buffer can't be locked. Stepping the ring without a
  // present would tie the rectangle lists to the wrong buffer.
  ShutdownDirectDraw();
  EXPECT_EQ(RenderFrame(), 0);
  EXPECT_EQ(FlipRingIndex, index);
  EXPECT_EQ(platform::null::PresentCount(), presents);
}

}  // namespace
