// Running the whole game in this process on the null back end: a scratch run folder with a
// small data archive made by our own writers, and a message loop that a test can stop at a
// time on the manual clock while it watches the commands that pass.
#pragma once

#include <string>
#include <vector>

#include "core/Types.h"
#include "platform/Window.h"

// The colours of the solid pictures in the test archive (red, green, blue).
struct PictureColour {
  u8 r, g, b;
};
inline constexpr PictureColour StartupColour = {200, 40, 40};
inline constexpr PictureColour TitleColour = {40, 200, 40};
inline constexpr PictureColour PlayfieldColour = {40, 40, 200};
// The title prompt: two frames of 40 x 20 pixels, hotspot at their top left corner.
inline constexpr PictureColour PromptColours[2] = {{255, 255, 0}, {255, 0, 255}};
inline constexpr i32 PromptWidth = 40;
inline constexpr i32 PromptHeight = 20;

// The colour of a pixel of the last presented frame, and whether it is near a colour
// (within the rounding of the 15- and 16-bit modes).
PictureColour FramePixel(i32 x, i32 y);
bool IsNear(PictureColour a, PictureColour b, i32 tolerance = 12);

// The rate the null display presents at in the game-level tests.
inline constexpr u32 GameFrameRateHz = 60;

// A new empty folder, made the working directory; removed again (and the old working
// directory restored) on destruction. Also resets the null machine (presenting at
// GameFrameRateHz) and the shell.
class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  const std::string& Path() const { return path_; }
  // Writes OSTREVA2.DAT with the palette, the shell's pictures and the minimal table
  // (TableFixture.h) into folder (default: this one), leaving out the names in leaveOut.
  bool WriteArchive(const std::string& folder = "", const std::vector<std::string>& leaveOut = {}) const;
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

// What a loop run saw.
struct LoopRun {
  u32 quit;      // WM_QUIT was taken
  i32 exitCode;  // its code
  std::vector<u32> commands;  // WM_COMMAND ids dispatched to the main window, in order
  std::vector<u32> messages;  // every message dispatched to the main window, in order
  u32 Count(u32 message) const {
    u32 n = 0;
    for (u32 m : messages) n += m == message;
    return n;
  }
};

// Turns the game's message loop until WM_QUIT or until the manual clock reaches untilMs.
LoopRun RunLoopUntil(f64 untilMs);

// The whole start: RunStartup with the command line; -1 when the loop is to run.
i32 StartGame(const char* commandLine = "");

bool FileExists(const std::string& path);
std::vector<u8> ReadFileBytes(const std::string& path);
