// The display's two frame buffers, the flip, the palette and the present.
#include "platform/Display.h"

#include <cstring>

#include "core/Memory.h"
#include "platform/Backend.h"
#include "platform/LayerInternal.h"
#include "platform/PixelConversion.h"
#include "platform/Window.h"

namespace platform {
namespace {

// The display's own entries of the 8-bit palette (0-9 and 246-255): the usual twenty
// colours of a palette display, black first and white last.
constexpr u8 FixedLowEntries[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                       {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                       {192, 220, 192}, {166, 202, 240}};
constexpr u8 FixedHighEntries[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                        {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                        {0, 255, 255},   {255, 255, 255}};
constexpr u32 FirstFreeEntry = 10;
constexpr u32 LastFreeEntry = 245;
constexpr u8 RestoredFill = 0xA5;  // what a restored buffer holds until it is drawn again

struct ModeSize {
  u32 width;
  u32 height;
};
constexpr ModeSize ModeSizes[3] = {{640, 480}, {800, 600}, {1024, 768}};
constexpr u32 ModeBits[5] = {8, 15, 16, 24, 32};

struct DisplayState {
  u32 modeSet;
  u32 width;
  u32 height;
  u32 pixelMode;
  u32 bytesPerPixel;
  u32 pitch;
  u8* buffers[2];
  u32 front;  // index of the front buffer in buffers
  u32 locked;
  u32 lost;
  u32 presented;
  u32* presentedPixels;  // the last presented frame, width x height
  PaletteEntry palette[256];
  u32 lookup[256];
  u32 representDeferred;   // a re-present the gate held back
  u32 paletteVersion;      // counts the palette's changes
  u32 flipped;             // a flip has been presented since the mode was set
  f64 nextFlipDueMs;       // when the next flip may be presented
  f64 lastFlipEndMs;       // when the last flip's present came back
  u32 framesComeFast;      // frames come faster than the display refreshes
};

// The nearest palette entry of every 15-bit colour, for pictures shown in the 8-bit mode;
// made again when the palette has changed since.
u8 NearestEntry[32768];
u32 NearestEntryVersion = 0xFFFFFFFFu;

// Frames that come at less than this share of the refresh interval come too fast.
constexpr f64 FastFrameShare = 0.9;

DisplayState Display;
RepresentGateFn RepresentGate = nullptr;

void SetDefaultPalette() {
  std::memset(Display.palette, 0, sizeof Display.palette);
  for (u32 i = 0; i < 10; ++i) {
    Display.palette[i] = PaletteEntry{FixedLowEntries[i][0], FixedLowEntries[i][1], FixedLowEntries[i][2], 0};
    Display.palette[246 + i] =
        PaletteEntry{FixedHighEntries[i][0], FixedHighEntries[i][1], FixedHighEntries[i][2], 0};
  }
  BuildPaletteLookup(Display.palette, Display.lookup);
  ++Display.paletteVersion;
}

void FreeBuffers() {
  MemFree(Display.buffers[0]);
  MemFree(Display.buffers[1]);
  MemFree(Display.presentedPixels);
  Display.buffers[0] = Display.buffers[1] = nullptr;
  Display.presentedPixels = nullptr;
  Display.modeSet = 0;
  Display.locked = 0;
  Display.lost = 0;
  Display.presented = 0;
  Display.flipped = 0;
}

// Frames are presented no faster than the display refreshes. While frames come faster
// than that by themselves (the time from one present's end to the next, less what the
// pacing slept, is under nine tenths of the refresh interval: presenting does not wait for
// the refresh), the flip sleeps until the next refresh is due. The due times keep their
// own grid, so the rate holds on average in whole-millisecond sleeps; a frame later than a
// whole interval starts a new grid. A display whose presents wait for its refresh holds
// the frames back by itself and is never slept for.
u32 PaceFlip() {
  const Backend& b = CurrentBackend();
  const u32 hz = b.presentPacingHz();
  if (hz == 0 || !Display.flipped || !Display.framesComeFast) return 0;
  const f64 interval = 1000.0 / hz;
  f64 left = Display.nextFlipDueMs - b.clockMs();
  if (left > interval + 1.0) left = interval;  // a clock that went back
  if (left < 0.5) return 0;
  const u32 sleep = static_cast<u32>(left + 0.5);
  b.sleepMs(sleep);
  return sleep;
}

void NoteFlip(f64 startMs, f64 endMs, u32 sleptMs) {
  const u32 hz = CurrentBackend().presentPacingHz();
  const f64 interval = hz ? 1000.0 / hz : 0.0;
  const u32 onGrid = Display.flipped && Display.framesComeFast && startMs - Display.nextFlipDueMs < interval;
  Display.nextFlipDueMs = onGrid ? Display.nextFlipDueMs + interval : startMs + interval;
  // Until a second present shows otherwise, frames are taken to come too fast.
  const f64 unpaced = Display.flipped ? endMs - Display.lastFlipEndMs - sleptMs : 0.0;
  Display.framesComeFast = unpaced < FastFrameShare * interval ? 1u : 0u;
  Display.lastFlipEndMs = endMs;
  Display.flipped = 1;
}

void PresentFront() {
  ConvertToXrgb32(Display.pixelMode, Display.buffers[Display.front], Display.pitch, Display.width, Display.height,
                  Display.lookup, Display.presentedPixels, Display.width);
  Display.presented = 1;
  // While dialogs are open they stay on the screen over their snapshot.
  if (internal::DialogOverlayActive()) {
    internal::RepresentDialogs();
    return;
  }
  CurrentBackend().present(Display.presentedPixels, Display.width, Display.height);
}

void BuildNearestEntries() {
  if (NearestEntryVersion == Display.paletteVersion) return;
  NearestEntryVersion = Display.paletteVersion;
  for (u32 c = 0; c < 32768; ++c) {
    const i32 r = static_cast<i32>(((c >> 10) & 31) * 255 / 31);
    const i32 g = static_cast<i32>(((c >> 5) & 31) * 255 / 31);
    const i32 b = static_cast<i32>((c & 31) * 255 / 31);
    i32 best = 0;
    i32 bestDistance = 0x7FFFFFFF;
    for (i32 i = 0; i < 256; ++i) {
      const i32 dr = r - Display.palette[i].red;
      const i32 dg = g - Display.palette[i].green;
      const i32 db = b - Display.palette[i].blue;
      const i32 distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    NearestEntry[c] = static_cast<u8>(best);
  }
}

// One colour as the mode can show it.
u32 ReduceColour(u32 pixelMode, u32 c) {
  const u32 r = (c >> 16) & 0xFF;
  const u32 g = (c >> 8) & 0xFF;
  const u32 b = c & 0xFF;
  switch (pixelMode) {
    case PixelIndexed8: return Display.lookup[NearestEntry[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)]];
    case Pixel555: {
      const u32 r5 = r >> 3, g5 = g >> 3, b5 = b >> 3;
      return (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) | ((b5 << 3) | (b5 >> 2));
    }
    case Pixel565: {
      const u32 r5 = r >> 3, g6 = g >> 2, b5 = b >> 3;
      return (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | ((b5 << 3) | (b5 >> 2));
    }
    default: return c & 0x00FFFFFFu;
  }
}

u32 PixelModeOfBits(u32 bitCount) {
  for (u32 mode = 0; mode < 5; ++mode) {
    if (ModeBits[mode] == bitCount) return mode;
  }
  return 0xFFFFFFFFu;
}

void DescribeMode(u32 width, u32 height, u32 pixelMode, DisplayModeInfo* out) {
  *out = DisplayModeInfo{width, height, 0, 0, 0, 0};
  switch (pixelMode) {
    case PixelIndexed8: out->bitCount = 8; break;
    case Pixel555: *out = DisplayModeInfo{width, height, 16, 0x7C00, 0x03E0, 0x001F}; break;
    case Pixel565: *out = DisplayModeInfo{width, height, 16, 0xF800, 0x07E0, 0x001F}; break;
    case PixelBgr24: *out = DisplayModeInfo{width, height, 24, 0xFF0000, 0xFF00, 0xFF}; break;
    default: *out = DisplayModeInfo{width, height, 32, 0xFF0000, 0xFF00, 0xFF}; break;
  }
}

}  // namespace

namespace internal {

void ResetDisplayState() {
  FreeBuffers();
  Display = DisplayState{};
  NearestEntryVersion = 0xFFFFFFFFu;
  SetDefaultPalette();
}

void RepresentLastFrame() {
  if (RepresentGate != nullptr && RepresentGate()) {
    Display.representDeferred = 1;
    return;
  }
  if (internal::DialogOverlayActive()) {
    internal::RepresentDialogs();
    return;
  }
  if (Display.modeSet && Display.presented) PresentFront();
}

void DisplayModeSize(u32* width, u32* height) {
  *width = Display.modeSet ? Display.width : 0;
  *height = Display.modeSet ? Display.height : 0;
}

i32 PresentOverlayFrame(u32* pixels, u32 width, u32 height) {
  if (!Display.modeSet || pixels == nullptr || width != Display.width || height != Display.height) return 0;
  if (Display.pixelMode == PixelIndexed8) BuildNearestEntries();
  const u64 count = static_cast<u64>(width) * height;
  for (u64 i = 0; i < count; ++i) pixels[i] = ReduceColour(Display.pixelMode, pixels[i]);
  CurrentBackend().present(pixels, width, height);
  return 1;
}

void MarkDisplayLost() {
  if (Display.modeSet) Display.lost = 1;
}

}  // namespace internal

void SetRepresentGate(RepresentGateFn gate) { RepresentGate = gate; }

void PresentDeferredFrame() {
  if (!Display.representDeferred) return;
  Display.representDeferred = 0;
  internal::RepresentLastFrame();
}

u32 BytesPerPixelOf(u32 pixelMode) {
  switch (pixelMode) {
    case PixelIndexed8: return 1;
    case Pixel555:
    case Pixel565: return 2;
    case PixelBgr24: return 3;
    case PixelXrgb32: return 4;
    default: return 0;
  }
}

u32 ListDisplayModes(DisplayModeInfo* out, u32 capacity) {
  u32 n = 0;
  for (const ModeSize& size : ModeSizes) {
    for (u32 mode = 0; mode < 5; ++mode, ++n) {
      if (out != nullptr && n < capacity) DescribeMode(size.width, size.height, mode, &out[n]);
    }
  }
  return n;
}

i32 SetDisplayMode(u32 width, u32 height, u32 bitCount) {
  u32 sizeKnown = 0;
  for (const ModeSize& size : ModeSizes) sizeKnown |= (size.width == width && size.height == height) ? 1u : 0u;
  const u32 pixelMode = PixelModeOfBits(bitCount);
  if (!sizeKnown || pixelMode > PixelXrgb32 || GetMainWindow() == 0) return 0;

  FreeBuffers();
  const u32 bytesPerPixel = BytesPerPixelOf(pixelMode);
  const u32 pitch = CurrentBackend().backBufferPitch(width, bytesPerPixel);
  if (pitch < width * bytesPerPixel) return 0;
  const u64 bufferSize = static_cast<u64>(pitch) * height;
  Display.buffers[0] = static_cast<u8*>(MemAlloc(bufferSize));
  Display.buffers[1] = static_cast<u8*>(MemAlloc(bufferSize));
  Display.presentedPixels = static_cast<u32*>(MemAlloc(static_cast<u64>(width) * height * 4));
  if (!Display.buffers[0] || !Display.buffers[1] || !Display.presentedPixels ||
      !CurrentBackend().setDisplayMode(width, height)) {
    FreeBuffers();
    return 0;
  }
  std::memset(Display.buffers[0], 0, bufferSize);
  std::memset(Display.buffers[1], 0, bufferSize);
  std::memset(Display.presentedPixels, 0, static_cast<u64>(width) * height * 4);
  Display.modeSet = 1;
  Display.width = width;
  Display.height = height;
  Display.pixelMode = pixelMode;
  Display.bytesPerPixel = bytesPerPixel;
  Display.pitch = pitch;
  Display.front = 0;
  SetDefaultPalette();
  internal::SetModeSize(width, height);
  return 1;
}

i32 GetDisplayFormat(DisplayModeInfo* out) {
  if (!Display.modeSet || out == nullptr) return 0;
  DescribeMode(Display.width, Display.height, Display.pixelMode, out);
  return 1;
}

u32 GetDisplayPixelMode() { return Display.modeSet ? Display.pixelMode : 0; }

void CloseDisplay() {
  const u32 wasSet = Display.modeSet;
  FreeBuffers();
  if (wasSet) CurrentBackend().closeDisplay();
}

i32 LockBackBuffer(u8** pixels, u32* pitch) {
  if (!Display.modeSet || Display.locked || Display.lost || pixels == nullptr || pitch == nullptr) return 0;
  *pixels = Display.buffers[1 - Display.front];
  *pitch = Display.pitch;
  Display.locked = 1;
  return 1;
}

i32 UnlockBackBuffer() {
  if (!Display.locked) return 0;
  Display.locked = 0;
  return 1;
}

i32 FlipBuffers() {
  if (!Display.modeSet || Display.locked || Display.lost) return 0;
  Display.front = 1 - Display.front;
  const u32 slept = PaceFlip();
  const f64 start = CurrentBackend().clockMs();
  PresentFront();
  NoteFlip(start, CurrentBackend().clockMs(), slept);
  return 1;
}

u32 IsDisplayLost() { return Display.lost; }

i32 RestoreDisplay() {
  if (!Display.modeSet) return 0;
  if (Display.lost) {
    const u64 bufferSize = static_cast<u64>(Display.pitch) * Display.height;
    std::memset(Display.buffers[0], RestoredFill, bufferSize);
    std::memset(Display.buffers[1], RestoredFill, bufferSize);
    Display.lost = 0;
  }
  return 1;
}

u32 DisplayHasPalette() { return Display.modeSet && Display.pixelMode == PixelIndexed8 ? 1u : 0u; }

i32 SetPaletteEntries(u32 first, u32 count, const PaletteEntry* entries) {
  if (!DisplayHasPalette() || entries == nullptr || static_cast<u64>(first) + count > 256) return 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 index = first + i;
    if (index >= FirstFreeEntry && index <= LastFreeEntry) Display.palette[index] = entries[i];
  }
  BuildPaletteLookup(Display.palette, Display.lookup);
  ++Display.paletteVersion;
  if (Display.presented) PresentFront();
  return 1;
}

i32 GetPaletteEntries(u32 first, u32 count, PaletteEntry* out) {
  if (out == nullptr || static_cast<u64>(first) + count > 256) return 0;
  std::memcpy(out, &Display.palette[first], count * sizeof(PaletteEntry));
  return 1;
}

u32 RealizePalette() { return 0; }

i32 CopyPresentedFrame(u32* out, u32 outPitch) {
  if (!Display.presented || out == nullptr || outPitch < Display.width) return 0;
  for (u32 y = 0; y < Display.height; ++y) {
    std::memcpy(out + static_cast<u64>(y) * outPitch, Display.presentedPixels + static_cast<u64>(y) * Display.width,
                Display.width * 4);
  }
  return 1;
}

}  // namespace platform
