// ov2tool table constants ARCHIVE: reads the constants file the game would read with that
// archive mounted and prints every plain constant and every changed surface-table entry.
// ov2tool table assets ARCHIVE: loads the table's assets and composes the first stage
// background, as start-up does, on the null back end in each of the 15 display modes;
// prints every asset with its frame count and, last, how many modes loaded.
// ov2tool table play ...: whole games on the null back end (TablePlay.cpp).
// ov2tool table soak ARCHIVE|--fixture --balls N --seed S [--stuck]: launches N balls in turn from
// both launchers onto the archive's table (or the built-in fixture table), plays each with
// a simple flipping rule (flips near the tips, and catches a settled ball in the cradle to
// flip it from there) for 30 simulated seconds or until it drains, and prints figures
// per launcher and a summary line; fails when a ball went bad, stayed in a wall, gained
// energy on a plain wall, or the flipper press is off. --stuck lists, before the figures,
// where each stuck ball stood still (the first 256).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TablePlay.h"
#include "ToolCommand.h"
#include "core/GameFile.h"
#include "graphics/BallSprite.h"
#include "graphics/DepthMap.h"
#include "graphics/DisplayDevice.h"
#include "graphics/J24Sprite.h"
#include "graphics/Palette.h"
#include "graphics/ScreenFormat.h"
#include "graphics/SpriteFile.h"
#include "graphics/SpriteInstance.h"
#include "platform/Backend.h"
#include "platform/Window.h"
#include "platform/null/NullBackend.h"
#include "shell/GameWindow.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "table/ConstantsFile.h"
#include "table/Flipper.h"
#include "table/Surface.h"
#include "table/TableAssets.h"
#include "table/TableElement.h"
#include "table/TableHarness.h"
#include "table/TableSoak.h"

namespace {

constexpr const char* kUsage =
    "ov2tool table constants ARCHIVE\n"
    "ov2tool table assets ARCHIVE\n"
    "ov2tool table soak ARCHIVE|--fixture --balls N --seed S [--stuck]\n"
    "ov2tool table play ARCHIVE --minutes M --seed S (--attract | --autoplay)";
constexpr u32 ModeBits[PixelModeCount] = {8, 15, 16, 24, 32};

int RunConstants(const char* archive) {
  if (!MountArchive(archive)) return ToolFail("cannot mount archive '%s'", archive);
  ResetPhysicsConstants();
  const i32 result = LoadPhysicsConstants();
  std::vector<char> text(WritePhysicsConstants(nullptr, 0, ConstantsListing::Listing) + 1);
  WritePhysicsConstants(text.data(), static_cast<u32>(text.size()), ConstantsListing::Listing);
  std::fputs(text.data(), stdout);
  UnmountArchive(archive);
  if (result != 1) return ToolFail("the constants file could not be read to its end");
  return 0;
}

struct AssetCount {
  std::string name;
  i32 frames;
};

i32 SlotFrames(u32 slot) { return slot < static_cast<u32>(J24SpriteCount) ? J24Sprites[slot].frameCount : 0; }

// What the table holds after the load, asset by asset.
std::vector<AssetCount> CountAssets() {
  std::vector<AssetCount> out;
  out.push_back({PlayfieldDepthFileName, PlayfieldDepth.data ? 1 : 0});
  out.push_back({SurfaceMapFileName, SurfaceMap.pixels && RampMask.pixels ? 1 : 0});
  for (const Flipper& f : Flippers) out.push_back({f.MaskFile, f.MaskObject.frameCount});
  for (const Flipper& f : Flippers) out.push_back({f.AnimationFile, SlotFrames(f.AnimationSlot)});
  for (const Flipper& f : Flippers) out.push_back({f.DepthFile, f.DepthFrames.frameCount});
  out.push_back({FlipperLightsFile, SlotFrames(FlipperLightsSlot)});
  for (const TableElement& e : ElementTemplate) {
    if (e.Type == ElementEnd) break;
    if (e.AnimationFile[0] != '\0') out.push_back({e.AnimationFile, SlotFrames(e.AnimationSlot)});
  }
  out.push_back({BallSpriteFileName, SpriteObjects[0].frameCount});
  out.push_back({BackgroundFiles[0], LevelBackgroundPicture.pixels ? 1 : 0});
  return out;
}

// One mode from nothing: the display, the palette and colour tables, the renderer, the
// table picture, then the table's assets and the composed background.
bool LoadInMode(u32 width, u32 height, u32 pixelMode, std::vector<AssetCount>* assets, std::string* why) {
  platform::null::Install();
  ResetShellState();
  bool ok = false;
  if (!platform::StartPlatform()) {
    *why = "the null display did not start";
  } else {
    Screen = ScreenFormat{};
    Screen.width = width;
    Screen.height = height;
    Screen.pixelMode = pixelMode;
    BackBufferCount = 1;
    InitScreenFormat(&Screen);
    MainWindow = platform::CreateMainWindow(GameWindowClassName, "ov2tool", width, height, GameWindowProc);
    if (!MainWindow || !InitDirectDraw() || !SetVideoModeForPixelMode(width, height, pixelMode)) {
      *why = "the display mode could not be set";
    } else {
      LoadPaletteFile(GamePaletteName, GamePalette);
      OverridePalette = GamePalette;
      RemapToOverridePalette = pixelMode == PixelMode8 ? 1u : 0u;
      InitRenderer();
      CreateGdiDisplayObjects();
      if (!AllocInverseColourTables()) {
        *why = "out of memory";
      } else {
        BuildInverseColourTable(GamePalette, SavedInverseColourTable);
        RestoreInverseColourTable();
        SetBackgroundColourIndex(10, 10);
        const i32 picture = LoadPlayfieldPicture();
        const i32 table = LoadTableAssets();
        const i32 background = LoadLevelBackground(0);
        ComposeTableBackground();
        *assets = CountAssets();
        if (!picture) {
          *why = std::string("the table picture ") + PlayfieldPictureName + " did not load";
        } else if (!table) {
          *why = "the table assets did not load";
        } else if (!background) {
          *why = std::string("the background ") + BackgroundFiles[0] + " did not load";
        } else {
          ok = true;
        }
      }
    }
    ShutdownDirectDraw();
  }
  ResetShellState();
  platform::StopPlatform();
  return ok;
}

int RunAssets(const char* archive) {
  if (!MountArchive(archive)) return ToolFail("cannot mount archive '%s'", archive);
  u32 modesOk = 0;
  std::vector<AssetCount> first;
  bool listed = false;
  for (u32 r = 0; r < ResolutionCount; ++r) {
    for (u32 mode = 0; mode < PixelModeCount; ++mode) {
      std::vector<AssetCount> assets;
      std::string why;
      bool ok = LoadInMode(ResolutionWidths[r], ResolutionHeights[r], mode, &assets, &why);
      if (!listed) {
        first = assets;
        listed = true;
      } else if (ok) {
        // Every mode loads the same frames; only their size and format differ.
        for (std::size_t i = 0; i < assets.size() && i < first.size(); ++i) {
          if (assets[i].frames == first[i].frames) continue;
          ok = false;
          why = assets[i].name + " has another frame count";
          break;
        }
      }
      if (ok) {
        ++modesOk;
      } else {
        std::fprintf(stderr, "ov2tool: %ux%u at %u bits: %s\n", ResolutionWidths[r], ResolutionHeights[r], ModeBits[mode],
                     why.c_str());
      }
    }
  }
  UnmountArchive(archive);
  for (const AssetCount& a : first) std::printf("%s %d\n", a.name.c_str(), a.frames);
  std::printf("modes_ok=%u assets=%zu\n", modesOk, first.size());
  return modesOk == ResolutionCount * PixelModeCount ? 0 : 1;
}

bool ParseCount(const char* text, u32* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end != 0 || text[0] == '-' || v > 0xFFFFFFFFul) return false;
  *value = static_cast<u32>(v);
  return true;
}

void PrintSide(const char* name, const SoakSideFigures& s) {
  const f64 minutes = static_cast<f64>(s.subSteps) * HarnessSubStepMs / 60000.0;
  std::printf(
      "side=%s launches=%u drains=%u lane_clear_3s=%.3f flips=%u cradle_flips=%u flips_up=%.3f drain_rate=%.2f "
      "stuck_over_5s=%u nan=%u blocked_endings=%u wall_energy_gains=%u max_speed=%.2f sub_steps=%llu\n",
      name, s.launches, s.drains, s.launches ? static_cast<f64>(s.laneClears) / s.launches : 0.0, s.flips, s.cradleFlips,
      s.cradleFlips ? static_cast<f64>(s.cradleFlipsUp) / s.cradleFlips : 0.0, minutes > 0.0 ? s.drains / minutes : 0.0, s.stuck, s.nan,
      s.blockedEndings, s.wallEnergyGains, static_cast<f64>(s.maxSpeed), static_cast<unsigned long long>(s.subSteps));
}

int RunSoak(int argc, char** argv) {
  const char* usage = "usage: ov2tool table soak ARCHIVE|--fixture --balls N --seed S [--stuck]";
  const char* archive = nullptr;
  bool fixture = false;
  u32 balls = 0;
  u32 seed = 0;
  bool haveBalls = false;
  bool haveSeed = false;
  bool listStuck = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fixture") == 0) {
      fixture = true;
    } else if (std::strcmp(argv[i], "--stuck") == 0) {
      listStuck = true;
    } else if (std::strcmp(argv[i], "--balls") == 0 && i + 1 < argc) {
      haveBalls = ParseCount(argv[++i], &balls);
      if (!haveBalls) return ToolFail("--balls wants a count, not '%s'", argv[i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      haveSeed = ParseCount(argv[++i], &seed);
      if (!haveSeed) return ToolFail("--seed wants a number, not '%s'", argv[i]);
    } else if (argv[i][0] != '-' && !archive) {
      archive = argv[i];
    } else {
      return ToolFail("%s", usage);
    }
  }
  if (fixture == (archive != nullptr) || !haveBalls || !haveSeed) return ToolFail("%s", usage);
  char message[256] = "";
  if (fixture) {
    if (!BuildHarnessFixture()) return ToolFail("the fixture table could not be made");
  } else if (!LoadHarnessTable(archive, message, sizeof message)) {
    return ToolFail("%s", message);
  }
  SoakFigures f{};
  RunTableSoak(balls, seed, &f);
  FreeHarnessTable();
  if (listStuck) {
    for (u32 i = 0; i < f.stuckSpotCount; ++i) {
      const SoakStuckSpot& p = f.stuckSpots[i];
      std::printf("stuck x=%.1f y=%.1f kind=%d phases=%d,%d,%d,%d\n", static_cast<f64>(p.x), static_cast<f64>(p.y), p.kind,
                  p.phase[0], p.phase[1], p.phase[2], p.phase[3]);
    }
  }
  PrintSide("right", f.side[0]);
  PrintSide("left", f.side[1]);
  std::printf("launches=%u drains=%u flips=%u cradle_flips=%u random_draws=%llu\n", f.launches, f.drains, f.flips,
              f.cradleFlips,
              static_cast<unsigned long long>(f.randomDraws));
  std::printf("lane_clear_3s=%.3f flips_up=%.3f drain_rate=%.2f\n", SoakLaneClearShare(&f), SoakFlipsUpShare(&f),
              SoakDrainsPerMinute(&f));
  std::printf("sub_steps=%llu nan=%u blocked_endings=%u wall_energy_gains=%u max_speed=%.2f stuck_over_5s=%u press_tape=%s\n",
              static_cast<unsigned long long>(f.subSteps), f.nan, f.blockedEndings, f.wallEnergyGains,
              static_cast<f64>(f.maxSpeed), f.stuck, f.pressTapeOk ? "ok" : "bad");
  return SoakPassed(&f) ? 0 : 1;
}

int RunTable(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "play") == 0) return RunTablePlay(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "soak") == 0) return RunSoak(argc, argv);
  if (argc != 3) return ToolFail("usage: %s", kUsage);
  if (std::strcmp(argv[1], "constants") == 0) return RunConstants(argv[2]);
  if (std::strcmp(argv[1], "assets") == 0) return RunAssets(argv[2]);
  return ToolFail("usage: %s", kUsage);
}

ToolCommand kCmd("table", kUsage, RunTable);

}  // namespace
